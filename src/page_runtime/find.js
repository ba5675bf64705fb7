// window.kezoFind: a find panel for the top frame (the window has no browser
// find bar). Ctrl+F opens it; every match of a case-insensitive search is
// highlighted and the panel follows changes of the page while it is open.
(function () {
  "use strict";
  if (window.__KEZO_FIND_SCRIPT__) {
    return;
  }
  window.__KEZO_FIND_SCRIPT__ = true;

  var PANEL_ID = "kezo-find-panel";
  var STYLE_ID = "kezo-find-style";
  var MARK_ATTR = "data-kezo-find";
  var ACTIVE_ATTR = "data-kezo-find-active";
  var MATCH_HIGHLIGHT = "kezo-find-match";
  var ACTIVE_HIGHLIGHT = "kezo-find-active";
  var MAX_MATCHES = 1000;
  var SEARCH_DEBOUNCE_MS = 120;
  var SKIPPED_SELECTOR =
    "script,style,noscript,input,textarea,select,option,[hidden],[aria-hidden='true']," +
    "[contenteditable='true']";

  var config = window.kezoConfig || {};
  var enabled = config.enable_find === true;

  var panel = null;
  var input = null;
  var counter = null;
  var status = null;
  var matches = [];
  var activeIndex = -1;
  var query = "";
  var truncated = false;
  var marks = [];
  var observer = null;
  var searchTimer = null;
  var isOpen = false;
  var searched = false;

  function getState() {
    return {
      enabled: enabled,
      isOpen: isOpen,
      query: query,
      matchCount: matches.length,
      activeIndex: activeIndex,
      truncated: truncated
    };
  }

  function isMac() {
    return /macintosh|mac os x/i.test(navigator.userAgent || "");
  }

  function getFindShortcutAction(event) {
    if (!enabled || isMac() || !event.ctrlKey || event.metaKey || event.altKey) {
      return "";
    }
    var key = String(event.key || "").toLowerCase();
    if (key === "f") {
      return event.shiftKey ? "" : "open";
    }
    if (key === "g") {
      return event.shiftKey ? "previous" : "next";
    }
    return "";
  }

  if (!enabled) {
    window.kezoFind = {
      open: getState,
      close: getState,
      next: getState,
      previous: getState,
      search: getState,
      getState: getState,
      getFindShortcutAction: function () {
        return "";
      }
    };
    return;
  }

  var STYLE =
    "#" + PANEL_ID + "{position:fixed!important;top:14px!important;right:14px!important;" +
    "z-index:2147483647!important;display:none;box-sizing:border-box;min-width:278px;" +
    "max-width:min(420px,calc(100vw - 28px));padding:8px;" +
    "border:1px solid rgba(0, 0, 0, 0.14);border-radius:8px;" +
    "background:rgba(255, 255, 255, 0.96);color:#1f2328;" +
    "box-shadow:0 10px 26px rgba(0, 0, 0, 0.18);" +
    'font:13px/1.4 -apple-system,BlinkMacSystemFont,"Segoe UI",sans-serif;' +
    "-webkit-backdrop-filter:blur(16px);backdrop-filter:blur(16px);}" +
    "#" + PANEL_ID + '[data-visible="true"]{display:flex;flex-direction:row;' +
    "align-items:center;gap:6px;}" +
    "#" + PANEL_ID + " input{flex:1 1 auto;min-width:0;height:28px;box-sizing:border-box;" +
    "border:1px solid rgba(0, 0, 0, 0.16);border-radius:6px;padding:0 8px;" +
    "background:#fff;color:#1f2328;font:inherit;outline:none;}" +
    "#" + PANEL_ID + " input:focus{border-color:#3b82f6;" +
    "box-shadow:0 0 0 2px rgba(59, 130, 246, 0.16);}" +
    "#" + PANEL_ID + " [data-kezo-find-counter]{flex:0 0 auto;min-width:42px;color:#5f6b7a;" +
    "text-align:center;font-size:12px;white-space:nowrap;}" +
    "#" + PANEL_ID + " button{flex:0 0 auto;width:28px;height:28px;padding:0;border:0;" +
    "border-radius:6px;background:transparent;color:#30363d;" +
    "font:15px/1 -apple-system,BlinkMacSystemFont,sans-serif;cursor:pointer;}" +
    "#" + PANEL_ID + " button:hover{background:rgba(0, 0, 0, 0.08);}" +
    "#" + PANEL_ID + " [data-kezo-find-status]{position:absolute;left:10px;top:100%;" +
    "margin-top:4px;color:#d1242f;font-size:12px;white-space:nowrap;}" +
    "@media (prefers-color-scheme: dark){" +
    "#" + PANEL_ID + "{border-color:rgba(255, 255, 255, 0.16);" +
    "background:rgba(31, 35, 40, 0.94);color:#f0f3f6;" +
    "box-shadow:0 10px 26px rgba(0, 0, 0, 0.36);}" +
    "#" + PANEL_ID + " input{border-color:rgba(255, 255, 255, 0.18);" +
    "background:rgba(255, 255, 255, 0.08);color:#f0f3f6;}" +
    "#" + PANEL_ID + " [data-kezo-find-counter]{color:#b7c0cc;}" +
    "#" + PANEL_ID + " button{color:#f0f3f6;}" +
    "#" + PANEL_ID + " button:hover{background:rgba(255, 255, 255, 0.12);}}" +
    "::highlight(" + MATCH_HIGHLIGHT + "){background-color:rgba(255, 214, 10, 0.58);" +
    "color:inherit;}" +
    "::highlight(" + ACTIVE_HIGHLIGHT + "){background-color:rgba(255, 149, 0, 0.9);" +
    "color:inherit;}" +
    "mark[" + MARK_ATTR + "]{background:rgba(255, 214, 10, 0.58);color:inherit;padding:0;}" +
    "mark[" + MARK_ATTR + "][" + ACTIVE_ATTR + "]{background:rgba(255, 149, 0, 0.9);}";

  function installStyle() {
    if (document.getElementById(STYLE_ID)) {
      return;
    }
    if (typeof window.__KEZO_INJECT_STYLE__ === "function") {
      window.__KEZO_INJECT_STYLE__(STYLE, STYLE_ID);
      return;
    }
    var style = document.createElement("style");
    style.id = STYLE_ID;
    style.textContent = STYLE;
    (document.head || document.documentElement).appendChild(style);
  }

  function button(text, label, action) {
    var element = document.createElement("button");
    element.type = "button";
    element.textContent = text;
    element.title = label;
    element.setAttribute("aria-label", label);
    element.addEventListener("click", function () {
      action();
    });
    return element;
  }

  function createPanel() {
    installStyle();
    panel = document.createElement("div");
    panel.id = PANEL_ID;
    panel.setAttribute("role", "search");
    panel.setAttribute("aria-label", "Find in page");

    input = document.createElement("input");
    input.type = "search";
    input.setAttribute("autocomplete", "off");
    input.spellcheck = false;
    input.setAttribute("spellcheck", "false");
    input.placeholder = "Find";
    input.setAttribute("aria-label", "Find in page");
    input.addEventListener("input", function () {
      scheduleSearch(input.value);
    });
    input.addEventListener("keydown", function (event) {
      if (event.key === "Enter") {
        event.preventDefault();
        event.stopPropagation();
        if (event.shiftKey) {
          previous();
        } else {
          next();
        }
      } else if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        close();
      }
    });

    counter = document.createElement("span");
    counter.setAttribute("data-kezo-find-counter", "");
    counter.textContent = "0/0";
    status = document.createElement("span");
    status.setAttribute("data-kezo-find-status", "");

    panel.appendChild(input);
    panel.appendChild(counter);
    panel.appendChild(button("<", "Find Previous", previous));
    panel.appendChild(button(">", "Find Next", next));
    panel.appendChild(button("x", "Close Find", close));
    panel.appendChild(status);
    (document.body || document.documentElement).appendChild(panel);
  }

  function hasNamedHighlights() {
    return (
      typeof window.Highlight === "function" &&
      typeof window.CSS !== "undefined" &&
      window.CSS !== null &&
      !!window.CSS.highlights
    );
  }

  // The elements whose text is never searched, in document order: form
  // fields, scripts and styles, hidden and editable elements, the panel.
  // Elements hidden only by style are searched.
  function skippedRoots(root) {
    var roots = Array.prototype.slice.call(root.querySelectorAll(SKIPPED_SELECTOR));
    if (panel && root.contains(panel)) {
      roots.push(panel);
      roots.sort(function (a, b) {
        return a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
      });
    }
    return roots;
  }

  // Text nodes in document order, outside every skipped element. The walk
  // and the skipped elements run in the same order, so each text node is
  // checked against one of them only.
  function textNodes() {
    var nodes = [];
    var body = document.body;
    if (!body || body.closest(SKIPPED_SELECTOR) !== null) {
      return nodes;
    }
    var roots = skippedRoots(body);
    var next = 0;
    var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      while (
        next < roots.length &&
        !roots[next].contains(node) &&
        roots[next].compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING
      ) {
        next++;
      }
      if (next < roots.length && roots[next].contains(node)) {
        continue;
      }
      var parent = node.parentElement;
      if (node.data && parent && parent.isContentEditable !== true) {
        nodes.push(node);
      }
    }
    return nodes;
  }

  // The locale-aware lower-casing differs from the default one only where
  // the locale has special casing rules (Turkish, Azeri, Lithuanian); where
  // it has none the much faster default gives the very same text.
  var CASING_PROBE = "I\u0130\u00cc\u00cd\u0128\u012eJ\u0307I\u0300";
  var lowerCase =
    CASING_PROBE.toLocaleLowerCase() === CASING_PROBE.toLowerCase()
      ? function (text) {
          return text.toLowerCase();
        }
      : function (text) {
          return text.toLocaleLowerCase();
        };

  // Lower-casing can change a text's length ("İ" becomes two code units), so
  // matches found in the lowered text are mapped back to the original's
  // offsets: each lowered unit knows the original character it came from.
  function loweredWithOffsets(text) {
    var lowered = lowerCase(text);
    if (lowered.length === text.length) {
      return { text: lowered, starts: null, ends: null };
    }
    var parts = [];
    var starts = [];
    var ends = [];
    for (var i = 0; i < text.length; ) {
      var code = text.codePointAt(i);
      var width = code > 0xffff ? 2 : 1;
      var piece = lowerCase(text.substr(i, width));
      for (var k = 0; k < piece.length; k++) {
        starts.push(i);
        ends.push(i + width);
      }
      parts.push(piece);
      i += width;
    }
    return { text: parts.join(""), starts: starts, ends: ends };
  }

  function collectMatches(text) {
    var found = [];
    var needle = lowerCase(text);
    truncated = false;
    if (!needle) {
      return found;
    }
    var nodes = textNodes();
    for (var n = 0; n < nodes.length; n++) {
      var node = nodes[n];
      var lowered = loweredWithOffsets(node.data);
      var from = 0;
      for (;;) {
        var at = lowered.text.indexOf(needle, from);
        if (at < 0) {
          break;
        }
        from = at + Math.max(1, needle.length);
        var start = lowered.starts ? lowered.starts[at] : at;
        var end = lowered.ends ? lowered.ends[at + needle.length - 1] : at + needle.length;
        var range = document.createRange();
        range.setStart(node, start);
        range.setEnd(node, Math.min(end, node.data.length));
        found.push({ node: node, start: start, end: end, range: range, mark: null });
        if (found.length >= MAX_MATCHES) {
          truncated = true;
          return found;
        }
      }
    }
    return found;
  }

  function clearHighlights() {
    if (hasNamedHighlights()) {
      window.CSS.highlights.delete(MATCH_HIGHLIGHT);
      window.CSS.highlights.delete(ACTIVE_HIGHLIGHT);
    }
    var existing = document.querySelectorAll("mark[" + MARK_ATTR + "]");
    for (var i = 0; i < existing.length; i++) {
      var mark = existing[i];
      var parent = mark.parentNode;
      if (!parent) {
        continue;
      }
      parent.replaceChild(document.createTextNode(mark.textContent), mark);
      parent.normalize();
    }
    marks = [];
  }

  function paintHighlights() {
    if (hasNamedHighlights()) {
      var all = new window.Highlight();
      for (var i = 0; i < matches.length; i++) {
        all.add(matches[i].range);
      }
      window.CSS.highlights.set(MATCH_HIGHLIGHT, all);
      paintActive();
      return;
    }
    // From the last match to the first, so wrapping one never moves the
    // offsets of those before it in the same node.
    for (var j = matches.length - 1; j >= 0; j--) {
      var mark = document.createElement("mark");
      mark.setAttribute(MARK_ATTR, "");
      try {
        matches[j].range.surroundContents(mark);
        matches[j].mark = mark;
        marks.push(mark);
      } catch (error) {
        matches[j].mark = null;
      }
    }
    marks.reverse();
    paintActive();
  }

  function paintActive() {
    var active = activeIndex >= 0 ? matches[activeIndex] : null;
    if (hasNamedHighlights()) {
      if (active) {
        window.CSS.highlights.set(ACTIVE_HIGHLIGHT, new window.Highlight(active.range));
      } else {
        window.CSS.highlights.delete(ACTIVE_HIGHLIGHT);
      }
      return;
    }
    for (var i = 0; i < marks.length; i++) {
      marks[i].removeAttribute(ACTIVE_ATTR);
    }
    if (active && active.mark) {
      active.mark.setAttribute(ACTIVE_ATTR, "");
    }
  }

  function revealActive() {
    var active = activeIndex >= 0 ? matches[activeIndex] : null;
    if (!active) {
      return;
    }
    var target = active.mark || active.range.startContainer.parentElement;
    if (target && typeof target.scrollIntoView === "function") {
      target.scrollIntoView({ block: "center", inline: "nearest" });
    }
  }

  function updateCounter() {
    if (!counter) {
      return;
    }
    var shown = activeIndex >= 0 ? activeIndex + 1 : 0;
    counter.textContent = shown + "/" + matches.length + (truncated ? "+" : "");
    status.textContent = query && matches.length === 0 ? "No results" : "";
  }

  function watch() {
    if (!observer || !document.body) {
      return;
    }
    observer.observe(document.body, { childList: true, characterData: true, subtree: true });
  }

  function unwatch() {
    if (observer) {
      observer.disconnect();
    }
  }

  function cancelPendingSearch() {
    if (searchTimer !== null) {
      clearTimeout(searchTimer);
      searchTimer = null;
    }
  }

  function scheduleSearch(text) {
    cancelPendingSearch();
    searchTimer = setTimeout(function () {
      searchTimer = null;
      runSearch(text);
    }, SEARCH_DEBOUNCE_MS);
  }

  function runSearch(text) {
    cancelPendingSearch();
    searched = true;
    query = text === undefined ? query : String(text);
    unwatch();
    clearHighlights();
    matches = [];
    activeIndex = -1;
    truncated = false;
    if (query) {
      matches = collectMatches(query);
      activeIndex = matches.length > 0 ? 0 : -1;
      paintHighlights();
    }
    updateCounter();
    revealActive();
    if (isOpen) {
      watch();
    }
    return getState();
  }

  function step(forward) {
    if (!searched && input && input.value) {
      runSearch(input.value);
    }
    if (matches.length === 0) {
      return getState();
    }
    var count = matches.length;
    activeIndex = (activeIndex + (forward ? 1 : -1) + count) % count;
    paintActive();
    updateCounter();
    revealActive();
    return getState();
  }

  function next() {
    return step(true);
  }

  function previous() {
    return step(false);
  }

  function open() {
    if (!panel) {
      createPanel();
    }
    panel.setAttribute("data-visible", "true");
    isOpen = true;
    watch();
    var field = input;
    requestAnimationFrame(function () {
      field.focus();
      field.select();
    });
    if (input.value) {
      return runSearch(input.value);
    }
    updateCounter();
    return getState();
  }

  function close() {
    cancelPendingSearch();
    isOpen = false;
    if (panel) {
      panel.removeAttribute("data-visible");
    }
    clearHighlights();
    unwatch();
    matches = [];
    activeIndex = -1;
    truncated = false;
    updateCounter();
    return getState();
  }

  function search(text) {
    var value = text === undefined || text === null ? "" : String(text);
    if (input) {
      input.value = value;
    }
    return runSearch(value);
  }

  function insidePanel(node) {
    return !!panel && (node === panel || panel.contains(node));
  }

  if (typeof MutationObserver === "function") {
    observer = new MutationObserver(function (records) {
      if (!isOpen || !query) {
        return;
      }
      for (var i = 0; i < records.length; i++) {
        if (!insidePanel(records[i].target)) {
          scheduleSearch(query);
          return;
        }
      }
    });
  }

  window.kezoFind = {
    open: open,
    close: close,
    next: next,
    previous: previous,
    search: search,
    getState: getState,
    getFindShortcutAction: getFindShortcutAction
  };

  // Bubble phase on window: a page with a find of its own that cancels the
  // key keeps it.
  window.addEventListener("keydown", function (event) {
    if (event.defaultPrevented) {
      return;
    }
    var action = getFindShortcutAction(event);
    if (!action) {
      return;
    }
    event.preventDefault();
    window.kezoFind[action]();
  });
})();
