"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run } = require("./harness");

// A page whose policy blocks style elements (they get no sheet) and whose
// engine has constructed sheets and an adopted list.
function blockedPage({ constructed = true } = {}) {
  const { window } = page();
  Object.defineProperty(window.HTMLStyleElement.prototype, "sheet", { get: () => null });
  if (constructed) {
    window.CSSStyleSheet = class {
      replaceSync(text) {
        this.text = text;
      }
    };
    let adopted = [];
    Object.defineProperty(window.document, "adoptedStyleSheets", {
      get: () => Object.freeze(adopted.slice()),
      set: (list) => {
        adopted = [...list];
      },
    });
  }
  run(window, "style_injector");
  return { window, document: window.document, inject: window.__KEZO_INJECT_STYLE__ };
}

test("an id is injected once: the first element comes back with its text", () => {
  const { window } = page();
  run(window, "style_injector");
  const inject = window.__KEZO_INJECT_STYLE__;
  const first = inject("p{color:red}", "kezo-x");
  assert.equal(first.parentNode, window.document.head);
  assert.equal(inject("p{color:blue}", "kezo-x"), first);
  assert.equal(first.textContent, "p{color:red}");
  const a = inject("b{}");
  const b = inject("b{}");
  assert.notEqual(a, b, "without an id every call adds a sheet");
  assert.equal(window.document.querySelectorAll("style").length, 3);
});

test("a page's own function of that name is kept", () => {
  const { window } = page();
  const own = () => "own";
  window.__KEZO_INJECT_STYLE__ = own;
  run(window, "style_injector");
  assert.equal(window.__KEZO_INJECT_STYLE__, own);
});

test("a blocked style arrives as one adopted sheet per id", () => {
  const { document, inject } = blockedPage();
  const sheet = inject("p{color:red}", "kezo-y");
  assert.equal(sheet.text, "p{color:red}");
  assert.equal(document.getElementById("kezo-y"), null, "the blocked element is gone");
  assert.deepEqual([...document.adoptedStyleSheets], [sheet]);
  assert.equal(inject("p{color:blue}", "kezo-y"), sheet);
  assert.equal(document.adoptedStyleSheets.length, 1);

  // A page that drops the sheet from its list gets a new one.
  document.adoptedStyleSheets = [];
  const again = inject("p{color:green}", "kezo-y");
  assert.notEqual(again, sheet);
  assert.equal(again.text, "p{color:green}");
  assert.deepEqual([...document.adoptedStyleSheets], [again]);
});

test("import rules are found however they are written, and only outside comments and quotes", () => {
  const cases = [
    ['@import url("a.css"); p{}', true],
    ['@IMPORT "a.css";', true],
    ['@ImPoRt "a.css";', true],
    ['@\\69mport "a.css";', true],
    ['@\\000069 mport "a.css";', true],
    ['@\\49 MPORT "a.css";', true],
    ['@\\i\\m\\p\\o\\r\\t "a.css";', true],
    ['p{} @import "a.css";', true],
    ["p{}\n  @import 'late.css';", true],
    ['/* @import "a.css"; */ p{}', false],
    ['/* unclosed @import "a.css";', false],
    ['p::after{content:"@import"}', false],
    ["p::after{content:'it\\'s @import'}", false],
    ['p{} \\@import "a.css";', false],
    ["@media screen{p{}}", false],
    ["@imports{}", false],
    ["@-import{}", false],
    ["@\\0mport{}", false],
    ["@\\\nimport{}", false],
  ];
  for (const [css, hasImport] of cases) {
    const { document, inject } = blockedPage();
    const result = inject(css, "kezo-z");
    assert.equal(result.nodeName === "STYLE", hasImport, css);
    assert.equal(!!document.getElementById("kezo-z"), hasImport, css);
    assert.equal(document.adoptedStyleSheets.length, hasImport ? 0 : 1, css);
  }
});

test("without constructed sheets the blocked element stays, inert", () => {
  const { document, inject } = blockedPage({ constructed: false });
  const style = inject("p{}", "kezo-w");
  assert.equal(style, document.getElementById("kezo-w"));
  assert.equal(inject("q{}", "kezo-w"), style);
  assert.equal(style.textContent, "p{}");
});
