// Addresses, default names, package form, valid names, identifiers and executable names.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { cli, scratch, setup } from "./harness.mjs";

const { resolveAddress, defaultName, packageForm, isValidName, identifierFor, executableName, registrableDomain } = cli;
const md5 = (text) => createHash("md5").update(text).digest("hex").slice(0, 6);

test("addresses: existing paths unchanged, missing path-shaped texts refused, others made https", (t) => {
  const folder = scratch(t);
  const home = path.join(folder, "home");
  fs.mkdirSync(path.join(home, "site"), { recursive: true });
  fs.mkdirSync(path.join(folder, "pages"));
  const at = { cwd: folder, home };
  assert.deepEqual(resolveAddress("pages", at), { kind: "path", path: path.join(folder, "pages"), text: "pages" });
  assert.deepEqual(resolveAddress("./pages", at), { kind: "path", path: path.join(folder, "pages"), text: "./pages" });
  assert.deepEqual(resolveAddress("~/site", at), { kind: "path", path: path.join(home, "site"), text: "~/site" });
  for (const missing of ["./gone", "../gone", "/gone/at/all", "~/gone", "C:\\apps\\site"]) {
    assert.throws(() => resolveAddress(missing, at), {
      code: "INVALID_INPUT",
      message: `The path ${missing} does not exist. Check the path, or pass a web URL instead.`,
    });
  }
  const web = [
    ["example.com", "https://example.com"],
    ["www.example.com/app?x=1", "https://www.example.com/app?x=1"],
    ["https://example.com/a", "https://example.com/a"],
    ["http://127.0.0.1:8080/", "http://127.0.0.1:8080/"],
  ];
  for (const [text, url] of web) assert.deepEqual(resolveAddress(text, at), { kind: "url", text: url });
});

test("default names from paths, on Linux and elsewhere", (t) => {
  const folder = scratch(t);
  const file = (name) => {
    const where = path.join(folder, name);
    fs.writeFileSync(where, "");
    return { kind: "path", path: where };
  };
  const dir = (name) => {
    const where = path.join(folder, name);
    fs.mkdirSync(where);
    return { kind: "path", path: where };
  };
  const cases = [
    [file("My Site.html"), "my-site", "My Site"],
    [file("--Weird__Name!.htm"), "weird-name", "WeirdName"],
    [file("  spaced   out  .html"), "spaced-out", "spaced out "],
    [file("我的 应用.html"), "我的-应用", "我的 应用"],
    [file("!!!.html"), "kezo-app", "kezo-app"],
    [dir("build.output"), "build-output", "build.output"],
  ];
  for (const [address, linux, elsewhere] of cases) {
    assert.equal(defaultName(address, "linux"), linux, address.path);
    assert.equal(defaultName(address, "darwin"), elsewhere, address.path);
    assert.equal(defaultName(address, "win32"), elsewhere, address.path);
  }
});

test("default names from addresses use the registrable domain of the public suffix list", () => {
  const cases = [
    ["https://www.example.com/app", "example", "Example"],
    ["https://news.bbc.co.uk", "bbc", "Bbc"],
    ["https://a.b.example.com.au/", "example", "Example"],
    ["https://myblog.blogspot.com", "myblog", "Myblog"],
    ["https://xn--fsqu00a.xn--fiqs8s/", "例子", "例子"],
    ["https://127.0.0.1:8080", "kezo", "kezo"],
    ["https://localhost:3000", "kezo", "kezo"],
    ["https://co.uk", "kezo", "kezo"],
  ];
  for (const [url, linux, elsewhere] of cases) {
    assert.equal(defaultName({ kind: "url", text: url }, "linux"), linux, url);
    assert.equal(defaultName({ kind: "url", text: url }, "darwin"), elsewhere, url);
  }
});

test("without a public suffix list the registrable domain is the last two labels", () => {
  const none = "/nonexistent/public_suffix_list.dat";
  assert.equal(registrableDomain("news.bbc.co.uk", none), "co.uk");
  assert.equal(registrableDomain("www.example.com", none), "example.com");
  assert.equal(registrableDomain("localhost", none), null);
  assert.equal(defaultName({ kind: "url", text: "https://news.bbc.co.uk" }, "linux", none), "co");
});

test("package form", () => {
  const cases = [
    ["My App", "my-app"],
    ["--Hello__World--", "hello-world"],
    ["a...b   c", "a-b-c"],
    ["中文 App 2", "中文-app-2"],
    ["Ünïcode", "n-code"],
    ["!!!", ""],
  ];
  for (const [name, form] of cases) assert.equal(packageForm(name), form, name);
});

test("valid names on Linux and elsewhere", () => {
  const cases = [
    ["my-app", true, true],
    ["app2", true, true],
    ["中文-应用", true, true],
    ["My App", false, true],
    ["my.app", false, true],
    ["-app", false, false],
    [".app", false, false],
    ["app_1", false, false],
    ["app/1", false, false],
    ["", false, false],
  ];
  for (const [name, linux, elsewhere] of cases) {
    assert.equal(isValidName(name, "linux"), linux, `linux ${name}`);
    assert.equal(isValidName(name, "darwin"), elsewhere, `darwin ${name}`);
  }
});

test("an invalid name is refused with the allowed characters", async (t) => {
  const s = setup(t);
  assert.equal(await s.run(["example.com", "--name", "My App", "--json"]), 2);
  const { error, name } = s.result();
  assert.equal(error.message, 'The name "My App" is not valid.');
  assert.match(error.hint, /lower-case letters a-z, digits, Chinese characters and '-'/);
  assert.equal(name, null);
  assert.deepEqual(s.leftovers(), []);
});

test("identifiers: a given one checked, else from the address digest, with the name when --name was given", () => {
  assert.equal(identifierFor({ identifier: "com.example.app-1", address: "https://x.org" }), "com.example.app-1");
  for (const bad of ["1com.example", "com.example.", "com_example", "c"]) {
    assert.throws(() => identifierFor({ identifier: bad, address: "https://x.org" }), { code: "INVALID_INPUT" }, bad);
  }
  assert.equal(identifierFor({ identifier: "", address: "https://example.com" }), `com.kezo.a${md5("https://example.com")}`);
  assert.equal(
    identifierFor({ identifier: "", address: "https://example.com", name: "shop", nameGiven: true }),
    `com.kezo.a${md5("https://example.com::shop")}`,
  );
  assert.equal(
    identifierFor({ identifier: "", address: "https://example.com", name: "example", nameGiven: false }),
    `com.kezo.a${md5("https://example.com")}`,
  );
});

test("the identifier's digest is over the address after the https rule, not a normalised URL", async (t) => {
  const s = setup(t);
  assert.equal(await s.run(["Example.COM", "--name", "shop", "--targets", "deb", "--json"]), 0, s.stderr.text);
  assert.equal(JSON.parse(s.generated("vessa.json")).identifier, `com.kezo.a${md5("https://Example.COM::shop")}`);
});

test("executable names", () => {
  const cases = [
    ["my-app", "kezo-my-app", "kezo-myapp"],
    ["My App 2.0", "kezo-my-app-2-0", "kezo-myapp20"],
    ["中文 App", "kezo-中文-app", "kezo-中文app"],
  ];
  for (const [name, linux, elsewhere] of cases) {
    assert.equal(executableName(name, "linux"), linux, name);
    assert.equal(executableName(name, "win32"), elsewhere, name);
  }
});
