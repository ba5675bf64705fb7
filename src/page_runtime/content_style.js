// Styles the runtime adds to every page at DOMContentLoaded: the root scroll
// bar hidden, corrections for the sites of the site table, and the window
// drag strip when the window has no decorations.
(function () {
  "use strict";
  if (window.__kezoContentStyle) {
    return;
  }
  Object.defineProperty(window, "__kezoContentStyle", { value: true });

  var CONTENT_STYLE_ID = "kezo-content-style";
  var TOP_PADDING_STYLE_ID = "kezo-top-padding-style";
  var GLOBAL_CONTENT_RULE = "html::-webkit-scrollbar{display:none!important;}";
  var DRAG_STRIP_RULES =
    "#kezo-top-dom{position:fixed;background:transparent;top:0;width:100%;height:20px;" +
    "cursor:grab;-webkit-app-region:drag;user-select:none;-webkit-user-select:none;" +
    "z-index:99999;}" +
    "#kezo-top-dom:active{cursor:-webkit-grabbing;cursor:grabbing;}";

  // Entries: {hosts: [...], content: "css", immersive: "css"}. This program
  // shows only its own pages, so no site needs a correction.
  var siteStyles = [];

  function matchesHost(host, listed) {
    if (host === listed) {
      return true;
    }
    var tail = "." + listed;
    return host.length > tail.length && host.slice(-tail.length) === tail;
  }

  function matchingEntries(host) {
    return siteStyles.filter(function (entry) {
      return entry.hosts.some(function (listed) {
        return matchesHost(host, listed);
      });
    });
  }

  function inject(css, id) {
    if (typeof window.__KEZO_INJECT_STYLE__ === "function") {
      window.__KEZO_INJECT_STYLE__(css, id);
      return;
    }
    if (document.getElementById(id)) {
      return;
    }
    var style = document.createElement("style");
    style.id = id;
    style.textContent = css;
    (document.head || document.documentElement).appendChild(style);
  }

  function texts(entries, kind) {
    return entries
      .map(function (entry) {
        return entry[kind];
      })
      .filter(function (text) {
        return !!text;
      });
  }

  window.addEventListener("DOMContentLoaded", function () {
    var config = window.kezoConfig || {};
    var entries = matchingEntries(location.hostname);
    var siteStylesOn = config.site_styles !== false;
    var content = [GLOBAL_CONTENT_RULE].concat(siteStylesOn ? texts(entries, "content") : []);
    inject(content.join("\n"), CONTENT_STYLE_ID);
    if (!window.hasImmersiveHeader(config)) {
      return;
    }
    var top = /mac/i.test(navigator.userAgent || "") ? texts(entries, "immersive") : [];
    inject(top.concat([DRAG_STRIP_RULES]).join("\n"), TOP_PADDING_STYLE_ID);
  });
})();
