"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { runtimePage, settle } = require("./harness");

const SITE = "https://app.example.com";

// Records the clicks on the hidden anchors that hand a download to the engine.
function engineDownloads(window) {
  const seen = [];
  window.document.addEventListener(
    "click",
    (event) => {
      const anchor = event.target.closest && event.target.closest("a[download]");
      if (anchor && anchor.style.display === "none") {
        seen.push({ href: anchor.href, download: anchor.download });
        event.preventDefault(); // jsdom cannot download
      }
    },
    true,
  );
  return seen;
}

async function downloadsPage(options = {}) {
  const fixture = runtimePage(options);
  await fixture.ready;
  fixture.engine = engineDownloads(fixture.window);
  return fixture;
}

async function clickHref(fixture, href, attributes = "") {
  const { window } = fixture;
  window.document.body.innerHTML = `<a ${attributes} href="${href}">x</a>`;
  window.document.querySelector("a").dispatchEvent(new window.MouseEvent("click", { bubbles: true, cancelable: true }));
  await settle();
  await settle();
}

// The notifications raised through the page's Notification, as [title, body].
function raised(calls) {
  return calls
    .filter((c) => c.command === "send_notification")
    .map((c) => [c.args.params.title, c.args.params.body]);
}

function names(calls) {
  return calls.filter((c) => c.command === "download_file").map((c) => c.args.params.filename);
}

test("file names: the last path segment, decoded when safe, else a generated image name", async () => {
  const cases = [
    ["https://x.org/files/report%20final.pdf", /^report final\.pdf$/],
    ["https://x.org/files/%E6%8A%A5%E5%91%8A.pdf", /^报告\.pdf$/],
    ["https://x.org/files/a%2Fb.pdf", /^a%2Fb\.pdf$/],
    ["https://x.org/files/a%3A.pdf", /^a%3A\.pdf$/],
    ["https://x.org/files/a%E2%80%AEfdp.exe", /^a%E2%80%AEfdp\.exe$/],
    ["https://x.org/files/a%0A.pdf", /^a%0A\.pdf$/],
    ["https://x.org/files/bad%E0%A4%A.pdf", /^bad%E0%A4%A\.pdf$/],
    ["https://x.org/download/thing", /^image-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.png$/],
    ["https://x.org/download/", /^image-.*Z\.png$/],
    ["https://x.org/download/photo?format=jpeg", /^image-.*Z\.jpg$/],
    ["https://x.org/download/icon?type=svg", /^image-.*Z\.svg$/],
  ];
  for (const [href, want] of cases) {
    const fixture = await downloadsPage();
    await clickHref(fixture, href);
    const got = names(fixture.calls);
    assert.equal(got.length, 1, href);
    assert.match(got[0], want, href);
  }
});

test("which links are downloads", async () => {
  const cases = [
    ["https://x.org/a.pdf", true],
    ["https://x.org/A.ZIP", true],
    ["https://x.org/get?download", true],
    ["https://x.org/get?attachment=", true],
    ["https://x.org/files/download/latest", true],
    ["https://x.org/pic.png?download=1", false],
    ["https://x.org/clip.MP4", false],
    ["https://x.org/data.json", false],
    ["https://x.org/v1.2/notes", false],
    ["https://x.org/downloads/notes", false],
    ["https://x.org/page.html?x=download", false],
  ];
  for (const [href, want] of cases) {
    const fixture = await downloadsPage();
    await clickHref(fixture, href);
    assert.equal(names(fixture.calls).length === 1, want, href);
  }
});

test("a refused download_file goes to the engine; another failure is reported", async () => {
  const cases = [
    ["Command download_file not allowed by ACL", "engine"],
    ["download_file not allowed", "engine"],
    ["Command download_file not allowed_x", "report"],
    ["Download failed with HTTP status 404", "report"],
  ];
  for (const [error, want] of cases) {
    const fixture = await downloadsPage({
      answer: (command) => (command === "download_file" ? Promise.reject(error) : null),
    });
    await clickHref(fixture, "https://x.org/r.pdf");
    const engine = fixture.engine;
    if (want === "engine") {
      assert.deepEqual(engine, [{ href: "https://x.org/r.pdf", download: "r.pdf" }], error);
      assert.deepEqual(fixture.consoleLines.error, [], error);
    } else {
      assert.deepEqual(engine, [], error);
      // Reported through the runtime's own notifications, granted from the start.
      assert.deepEqual(fixture.consoleLines.error, [`[Kezo] Failed to download file: r.pdf ${error}`]);
      assert.deepEqual(raised(fixture.calls), [["Download Error", "Download failed: r.pdf"]]);
    }
    assert.equal(names(fixture.calls).length, 1, "the engine's anchor is not routed again");
    assert.equal(fixture.window.document.querySelectorAll("a").length, 1, "the hidden anchor is removed");
  }
});

test("a download failure is a notification when notifications are granted, in the page's language", async () => {
  for (const [language, permission, title, body] of [
    ["en-US", "granted", "Download Error", "Download failed: r.pdf"],
    ["zh-CN", "granted", "下载错误", "下载失败: r.pdf"],
    ["en-US", "denied", null, "Download failed: r.pdf"],
  ]) {
    const fixture = await downloadsPage({
      answer: (command) => (command === "download_file" ? Promise.reject("disk full") : null),
      before: (window) => {
        Object.defineProperty(window.navigator, "language", { value: language });
      },
    });
    fixture.window.Notification.permission = permission;
    await clickHref(fixture, "https://x.org/r.pdf");
    if (title) {
      assert.deepEqual(raised(fixture.calls), [[title, body]]);
    } else {
      assert.deepEqual(raised(fixture.calls), []);
      assert.ok(fixture.consoleLines.error.includes("[Kezo] " + body));
    }
    assert.equal(fixture.calls[0].args.params.language, language);
  }
});

test("kezoNativeDownloads sends same-origin and special downloads to the engine", async () => {
  for (const [flag, href, route] of [
    [true, `${SITE}/r.pdf`, "engine"],
    [true, "https://x.org/r.pdf", "command"],
    [undefined, `${SITE}/r.pdf`, "command"],
    ["yes", `${SITE}/r.pdf`, "command"],
  ]) {
    const fixture = await downloadsPage({ before: (window) => (window.kezoNativeDownloads = flag) });
    await clickHref(fixture, href);
    assert.equal(fixture.engine.length, route === "engine" ? 1 : 0, `${flag} ${href}`);
    assert.equal(names(fixture.calls).length, route === "command" ? 1 : 0, `${flag} ${href}`);
  }
});

// ---- context menu

const MENU_PAGE = `<!doctype html><body>
  <img id=img src="/pics/cat.jpg">
  <a id=imglink href="https://x.org/page"><img id=inner src="https://cdn.x.org/dog.png"></a>
  <video id=video src="/clips/run.webm"></video>
  <div id=bg style="background-image: url('/bg/snow.webp')"><span id=inbg>in</span></div>
  <a id=pdf href="https://x.org/guide.pdf">pdf</a>
  <a id=page href="/about">about</a>
  <p id=text>plain</p>
  <canvas id=canvas></canvas>
</body>`;

async function menuPage({ dark = false, language } = {}) {
  const fixture = await downloadsPage({
    html: MENU_PAGE,
    before: (window) => {
      window.matchMedia = (query) => ({ matches: dark && query === "(prefers-color-scheme: dark)" });
      if (language) Object.defineProperty(window.navigator, "language", { value: language });
    },
  });
  const { window } = fixture;
  fixture.copied = [];
  Object.defineProperty(window.navigator, "clipboard", {
    value: { writeText: (text) => (fixture.copied.push(text), Promise.resolve()) },
  });
  fixture.menuSize = { width: 150, height: 100 };
  const real = window.HTMLElement.prototype.getBoundingClientRect;
  window.HTMLElement.prototype.getBoundingClientRect = function () {
    return this.id === "kezo-context-menu" ? { ...fixture.menuSize } : real.call(this);
  };
  fixture.rightClick = (id, x = 10, y = 20) => {
    const event = new window.MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: x, clientY: y });
    const notCancelled = window.document.getElementById(id).dispatchEvent(event);
    const menu = window.document.getElementById("kezo-context-menu");
    return {
      cancelled: !notCancelled,
      menu,
      items: menu && menu.style.display !== "none" ? [...menu.children].map((item) => item.textContent) : [],
    };
  };
  return fixture;
}

test("menu items follow what is under the pointer", async () => {
  const image = ["Download Image", "Copy Address", "Open in Browser"];
  const cases = [
    ["img", image],
    ["inner", image],
    ["video", ["Download Video", "Copy Address", "Open in Browser"]],
    ["bg", image],
    ["inbg", image],
    ["pdf", ["Download File", "Copy Address", "Open in Browser"]],
    ["page", ["Copy Address", "Open in Browser"]],
    ["text", []],
    ["canvas", []],
  ];
  for (const [id, items] of cases) {
    const fixture = await menuPage();
    let pageSaw = false;
    fixture.window.document.body.addEventListener("contextmenu", () => (pageSaw = true));
    const got = fixture.rightClick(id);
    assert.deepEqual(got.items, items, id);
    assert.equal(got.cancelled, items.length > 0, id);
    assert.equal(pageSaw, items.length === 0, `${id}: the page sees only the engine's menu clicks`);
  }
});

test("menu items download, copy and open the right address", async () => {
  const cases = [
    ["img", 0, { download: [`${SITE}/pics/cat.jpg`, "cat.jpg"] }],
    ["inner", 1, { copied: ["https://cdn.x.org/dog.png"] }],
    ["video", 2, { opened: [`${SITE}/clips/run.webm`] }],
    ["bg", 0, { download: [`${SITE}/bg/snow.webp`, "snow.webp"] }],
    ["pdf", 0, { download: ["https://x.org/guide.pdf", "guide.pdf"] }],
    ["page", 1, { opened: [`${SITE}/about`] }],
  ];
  for (const [id, index, want] of cases) {
    const fixture = await menuPage();
    const { menu } = fixture.rightClick(id);
    let pageSaw = false;
    fixture.window.document.body.addEventListener("click", () => (pageSaw = true));
    const clicked = menu.children[index].dispatchEvent(new fixture.window.MouseEvent("click", { bubbles: true, cancelable: true }));
    await settle();
    const downloads = fixture.calls.filter((c) => c.command === "download_file").map((c) => [c.args.params.url, c.args.params.filename]);
    const opened = fixture.calls.filter((c) => c.command === "plugin:shell|open").map((c) => c.args.path);
    assert.deepEqual(
      { downloads, opened, copied: fixture.copied },
      { downloads: want.download ? [want.download] : [], opened: want.opened || [], copied: want.copied || [] },
      `${id} item ${index}`,
    );
    assert.equal(clicked, false, "the item's click is cancelled");
    assert.equal(pageSaw, false, "and goes no further");
    assert.equal(menu.style.display, "none", "the menu hides");
  }
});

test("a data image from the menu is saved by the engine, a relative one resolved first", async () => {
  const fixture = await menuPage();
  const { window } = fixture;
  window.document.getElementById("img").src = "data:image/svg+xml;base64,PHN2Zy8+";
  fixture.rightClick("img").menu.children[0].click();
  window.document.getElementById("bg").style.backgroundImage = 'url("./tiles/ab.png")';
  fixture.rightClick("bg").menu.children[0].click();
  await settle();
  assert.equal(fixture.engine.length, 1);
  assert.match(fixture.engine[0].download, /^image-.*Z\.svg$/);
  assert.deepEqual(
    fixture.calls.filter((c) => c.command === "download_file").map((c) => c.args.params.url),
    [`${SITE}/tiles/ab.png`],
  );
});

test("menu look: both themes, its corner placement and Chinese texts", async () => {
  const light = await menuPage();
  const l = light.rightClick("img", 10, 20).menu;
  assert.deepEqual(
    [l.style.background, l.style.border, l.style.color, l.style.boxShadow, l.style.position, l.style.zIndex, l.style.left, l.style.top],
    ["rgb(255, 255, 255)", "1px solid rgb(224, 224, 224)", "rgb(51, 51, 51)", "0 4px 16px rgba(0, 0, 0, 0.15)", "fixed", "999999", "10px", "20px"],
  );
  l.children[0].dispatchEvent(new light.window.MouseEvent("mouseenter"));
  assert.equal(l.children[0].style.backgroundColor, "rgb(208, 208, 208)");

  const dark = await menuPage({ dark: true });
  const d = dark.rightClick("img", 1000, 700).menu;
  assert.deepEqual(
    [d.style.background, d.style.border, d.style.color, d.style.boxShadow, d.style.left, d.style.top],
    ["rgb(45, 45, 45)", "1px solid rgb(64, 64, 64)", "rgb(255, 255, 255)", "0 4px 16px rgba(0, 0, 0, 0.4)", "850px", "600px"],
    "near the bottom-right corner it opens up and to the left",
  );
  d.children[0].dispatchEvent(new dark.window.MouseEvent("mouseenter"));
  assert.equal(d.children[0].style.backgroundColor, "rgb(64, 64, 64)");
  assert.equal(dark.window.document.querySelectorAll("#kezo-context-menu").length, 1);
  dark.rightClick("pdf", 900, 10);
  assert.equal(dark.window.document.querySelectorAll("#kezo-context-menu").length, 1, "one menu at a time");

  const chinese = await menuPage({ language: "zh-TW" });
  assert.deepEqual(chinese.rightClick("video").items, ["下载视频", "复制地址", "浏览器打开"]);
  assert.deepEqual(chinese.rightClick("img").items, ["下载图片", "复制地址", "浏览器打开"]);
  assert.deepEqual(chinese.rightClick("pdf").items, ["下载文件", "复制地址", "浏览器打开"]);
});

test("the menu hides on a later click anywhere and on Escape", async () => {
  const fixture = await menuPage();
  const { window } = fixture;
  window.document.getElementById("text").addEventListener("click", (event) => event.stopPropagation());
  let menu = fixture.rightClick("img").menu;
  window.document.getElementById("text").click();
  assert.equal(menu.style.display, "none");
  menu = fixture.rightClick("img").menu;
  window.document.body.dispatchEvent(new window.KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  assert.equal(menu.style.display, "none");
});
