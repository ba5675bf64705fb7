// Gives the window the page's own light or dark theme, so the frame matches a
// site with its own theme switch.
(function () {
  "use strict";
  if (window.__kezoThemeSync) {
    return;
  }
  Object.defineProperty(window, "__kezoThemeSync", { value: true });

  function inlineColorScheme(element) {
    if (!element || !element.style) {
      return "";
    }
    var value = element.style.colorScheme || element.style.getPropertyValue("color-scheme");
    if (!value) {
      var match = /(?:^|;)\s*color-scheme\s*:\s*([^;]*)/i.exec(element.getAttribute("style") || "");
      value = match ? match[1] : "";
    }
    return String(value).trim();
  }

  function marked(element, word) {
    return (
      !!element &&
      ((element.classList && element.classList.contains(word)) ||
        element.getAttribute("data-theme") === word)
    );
  }

  function pageTheme() {
    var root = document.documentElement;
    var body = document.body;
    var words = ["dark", "light"];
    for (var i = 0; i < words.length; i++) {
      var word = words[i];
      if (marked(root, word) || marked(body, word) || inlineColorScheme(root) === word) {
        return word;
      }
    }
    return null;
  }

  function updateTheme() {
    var theme = pageTheme();
    var native = window.__KEZO_NATIVE__;
    if (!theme || !native || !native.core) {
      return;
    }
    Promise.resolve(native.core.invoke("update_theme_mode", { mode: theme })).catch(function () {});
  }

  document.addEventListener("DOMContentLoaded", function () {
    setTimeout(updateTheme, 500);

    var timer = null;
    var observer = new MutationObserver(function () {
      clearTimeout(timer);
      timer = setTimeout(updateTheme, 200);
    });
    var options = { attributes: true, attributeFilter: ["class", "data-theme", "style"] };
    observer.observe(document.documentElement, options);
    if (document.body) {
      observer.observe(document.body, options);
    }

    var query = window.matchMedia ? window.matchMedia("(prefers-color-scheme: dark)") : null;
    if (query && query.addEventListener) {
      query.addEventListener("change", updateTheme);
    } else if (query && query.addListener) {
      query.addListener(updateTheme);
    }
  });
})();
