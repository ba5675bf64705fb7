// window.__KEZO_INJECT_STYLE__(css, id): adds a style sheet under an id once.
// Pages whose content security policy blocks inline style elements get a
// constructed, adopted sheet instead.
(function () {
  "use strict";
  if (typeof window.__KEZO_INJECT_STYLE__ === "function") {
    return;
  }

  var adoptedById = new Map();

  function isHexDigit(ch) {
    return /^[0-9a-fA-F]$/.test(ch);
  }

  function isWhiteSpace(ch) {
    return ch === "\t" || ch === "\n" || ch === "\f" || ch === "\r" || ch === " ";
  }

  function isNameChar(ch) {
    var code = ch.charCodeAt(0);
    return /^[-A-Za-z0-9_]$/.test(ch) || (code >= 0x80 && code <= 0xffff);
  }

  // The escape starting at the backslash at `at`: its decoded text and the
  // index after it, or null where a backslash starts no escape.
  function readEscape(css, at) {
    var next = css.charAt(at + 1);
    if (next === "" || next === "\n" || next === "\r" || next === "\f") {
      return null;
    }
    if (!isHexDigit(next)) {
      return { text: next, end: at + 2 };
    }
    var end = at + 1;
    while (end < css.length && end < at + 7 && isHexDigit(css.charAt(end))) {
      end++;
    }
    var code = parseInt(css.slice(at + 1, end), 16);
    if (end < css.length && isWhiteSpace(css.charAt(end))) {
      end++;
    }
    var text = code === 0 || code > 0x10ffff ? "\ufffd" : String.fromCodePoint(code);
    return { text: text, end: end };
  }

  function skipQuoted(css, at) {
    var quote = css.charAt(at);
    var i = at + 1;
    while (i < css.length) {
      var ch = css.charAt(i);
      if (ch === "\\") {
        i += 2;
      } else if (ch === quote) {
        return i + 1;
      } else {
        i++;
      }
    }
    return css.length;
  }

  // A constructed sheet drops import rules without notice, so a style text
  // with one keeps its (blocked) element. Comments, quoted texts and escapes
  // are skipped; at-keywords are read with their escapes decoded, so
  // "@\69mport" counts.
  function hasImportRule(css) {
    var i = 0;
    while (i < css.length) {
      var ch = css.charAt(i);
      if (ch === "/" && css.charAt(i + 1) === "*") {
        var close = css.indexOf("*/", i + 2);
        i = close < 0 ? css.length : close + 2;
      } else if (ch === '"' || ch === "'") {
        i = skipQuoted(css, i);
      } else if (ch === "\\") {
        var escape = readEscape(css, i);
        i = escape ? escape.end : i + 1;
      } else if (ch === "@") {
        var name = "";
        var j = i + 1;
        while (j < css.length) {
          var c = css.charAt(j);
          if (c === "\\") {
            var part = readEscape(css, j);
            if (!part) {
              break;
            }
            name += part.text;
            j = part.end;
          } else if (isNameChar(c)) {
            name += c;
            j++;
          } else {
            break;
          }
        }
        if (name.toLowerCase() === "import") {
          return true;
        }
        i = Math.max(j, i + 1);
      } else {
        i++;
      }
    }
    return false;
  }

  function adoptedList() {
    return Array.prototype.slice.call(document.adoptedStyleSheets);
  }

  function rememberedSheet(id) {
    var sheet = adoptedById.get(id);
    if (!sheet) {
      return null;
    }
    try {
      if (adoptedList().indexOf(sheet) >= 0) {
        return sheet;
      }
    } catch (error) {
      // An unreadable list counts as one without the sheet.
    }
    adoptedById.delete(id);
    return null;
  }

  function adoptConstructedSheet(css) {
    if (
      typeof CSSStyleSheet !== "function" ||
      !("adoptedStyleSheets" in document) ||
      hasImportRule(css)
    ) {
      return null;
    }
    try {
      var sheet = new CSSStyleSheet();
      sheet.replaceSync(css);
      document.adoptedStyleSheets = adoptedList().concat([sheet]);
      return adoptedList().indexOf(sheet) >= 0 ? sheet : null;
    } catch (error) {
      return null;
    }
  }

  window.__KEZO_INJECT_STYLE__ = function (css, id) {
    if (id) {
      var existing = document.getElementById(id);
      if (existing) {
        return existing;
      }
      var remembered = rememberedSheet(id);
      if (remembered) {
        return remembered;
      }
    }
    var style = document.createElement("style");
    if (id) {
      style.id = id;
    }
    style.textContent = css;
    var parent = document.head || document.body || document.documentElement;
    if (!parent) {
      return style;
    }
    parent.appendChild(style);
    // Allowed by the page's policy: the element keeps the normal cascade
    // order, import rules included.
    if (style.sheet) {
      return style;
    }
    var sheet = adoptConstructedSheet(css);
    if (!sheet) {
      return style;
    }
    if (id) {
      adoptedById.set(id, sheet);
    }
    style.remove();
    return sheet;
  };
})();
