// Builds 2 MB of page text, then times kezoFind.search against a bare scan
// of the same text (walk the text nodes, lower-case, count), interleaved.
function findBench(reps) {
  const words = ["snow", "ridge", "lift", "pine", "mogul", "slope", "glade", "cornice", "piste", "chair"];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  const parts = [];
  let size = 0;
  let paragraph = [];
  while (size < 2 * 1024 * 1024) {
    // About one "powder" per 4 kB: some 500, so the search scans the whole
    // text without reaching its cap of 1000.
    const word = (next() >> 8) % 700 === 0 ? "Powder" : words[(next() >> 8) % words.length];
    paragraph.push(word);
    size += word.length + 1;
    if (paragraph.length === 16) {
      parts.push("<p>" + paragraph.join(" ") + "</p>");
      paragraph = [];
    }
  }
  document.body.innerHTML = parts.join("");
  const text = document.body.textContent.length;

  function bareScan(query) {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    let count = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const lowered = node.data.toLocaleLowerCase();
      for (let at = lowered.indexOf(query); at >= 0; at = lowered.indexOf(query, at + query.length)) {
        count++;
      }
    }
    return count;
  }

  const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
  const find = [];
  const bare = [];
  let matches = 0;
  for (let i = 0; i < reps; i++) {
    kezoFind.search("");
    let start = performance.now();
    matches = kezoFind.search("powder").matchCount;
    find.push(performance.now() - start);
    start = performance.now();
    bareScan("powder");
    bare.push(performance.now() - start);
  }
  const findMs = median(find);
  const bareMs = median(bare);
  return JSON.stringify({
    textChars: text,
    matches,
    reps,
    findMedianMs: +findMs.toFixed(2),
    bareScanMedianMs: +bareMs.toFixed(2),
    ratio: +(findMs / bareMs).toFixed(2),
  });
}
