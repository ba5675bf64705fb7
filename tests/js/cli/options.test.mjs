// The option table, the value rules, the options file and the merge order.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { cli, setup } from "./harness.mjs";

const { defaultOptions, parseCommandLine, readConfigFile } = cli;

test("defaults per system", () => {
  const common = {
    url: null, name: "", identifier: "", icon: "", width: 1200, height: 780, minWidth: 0, minHeight: 0, zoom: 100,
    appVersion: "1.0.0", installerLanguage: "en-US", restoreLastUrl: true, bundle: true, inject: [], downloadDir: "",
    safeDomain: "", windowsToolchain: null, proxyUrl: "", userAgent: "", activationShortcut: "", systemTrayIcon: "",
    title: "", internalUrlRegex: "",
  };
  const cases = [
    ["linux", 'ID=debian\n', "deb,appimage", false],
    ["linux", 'ID=ubuntu\nID_LIKE=debian\n', "deb,appimage", false],
    ["linux", 'ID="fedora"\n', "rpm,appimage", false],
    ["linux", 'ID="rocky"\nID_LIKE="rhel centos fedora"\n', "rpm,appimage", false],
    ["linux", "", "deb,appimage", false],
    ["darwin", "", "dmg", true],
    ["win32", "", "msi", false],
    ["freebsd", "", "deb", false],
  ];
  for (const [platform, release, targets, hideOnClose] of cases) {
    const options = defaultOptions(platform, release);
    for (const [field, value] of Object.entries(common)) assert.deepEqual(options[field], value, `${platform} ${field}`);
    assert.equal(options.targets, targets, `${platform} ${release}`);
    assert.equal(options.hideOnClose, hideOnClose, platform);
  }
});

test("every switch is false by default and true when given", () => {
  const switches = {
    "--use-local-file": "useLocalFile", "--fullscreen": "fullscreen", "--hide-title-bar": "hideTitleBar",
    "--hide-window-decorations": "hideWindowDecorations", "--multi-arch": "multiArch", "--debug": "debug",
    "--basic-auth": "basicAuth", "--always-on-top": "alwaysOnTop", "--maximize": "maximize", "--dark-mode": "darkMode",
    "--disabled-web-shortcuts": "disabledWebShortcuts", "--show-system-tray": "showSystemTray", "--incognito": "incognito",
    "--password-autosave": "passwordAutosave", "--wasm": "wasm", "--enable-drag-drop": "enableDragDrop",
    "--keep-binary": "keepBinary", "--multi-instance": "multiInstance", "--multi-window": "multiWindow",
    "--start-to-tray": "startToTray", "--force-internal-navigation": "forceInternalNavigation",
    "--enable-find": "enableFind", "--ignore-certificate-errors": "ignoreCertificateErrors",
    "--iterative-build": "iterativeBuild", "--new-window": "newWindow", "--install": "install", "--camera": "camera",
    "--microphone": "microphone",
  };
  const defaults = defaultOptions("linux");
  for (const [flag, field] of Object.entries(switches)) {
    assert.equal(defaults[field], false, field);
    const parsed = parseCommandLine([flag, "example.com"]);
    assert.deepEqual(parsed.options, { [field]: true }, flag);
    assert.equal(parsed.address, "example.com");
  }
  assert.deepEqual(parseCommandLine(["--no-restore-last-url", "--no-bundle"]).options, { restoreLastUrl: false, bundle: false });
});

test("text and number options take the next argument or an = value", () => {
  const parsed = parseCommandLine([
    "--name", "app", "--title=Hello World", "--width", "800", "--height=600.5", "--min-width", "0", "--zoom", "150",
    "--windows-toolchain", "gnu", "--proxy-url", "http://127.0.0.1:3128", "site",
  ]);
  assert.deepEqual(parsed.options, {
    name: "app", title: "Hello World", width: 800, height: 600.5, minWidth: 0, zoom: 150, windowsToolchain: "gnu",
    proxyUrl: "http://127.0.0.1:3128",
  });
  assert.deepEqual([...parsed.given].sort(), ["height", "minWidth", "name", "proxyUrl", "title", "width", "windowsToolchain", "zoom"]);
});

test("value rules and their texts", () => {
  const cases = [
    [["--width", "wide"], "Not a number."],
    [["--height", ""], "Not a number."],
    [["--min-height", "Infinity"], "Not a number."],
    [["--width", "-1"], "Must not be negative."],
    [["--zoom", "49"], "Must be an integer from 50 to 200."],
    [["--zoom", "201"], "Must be an integer from 50 to 200."],
    [["--zoom", "100.5"], "Must be an integer from 50 to 200."],
    [["--windows-toolchain", "clang"], "Must be msvc or gnu."],
    [["--hide-on-close", "yes"], "--hide-on-close must be true or false"],
  ];
  for (const [argv, text] of cases) {
    assert.throws(() => parseCommandLine(argv), (error) => {
      assert.equal(error.code, "INVALID_INPUT", argv.join(" "));
      assert.ok(error.message.endsWith(text), `${argv.join(" ")}: ${error.message}`);
      assert.equal(error.hint, "Run kezo --help for the accepted options.");
      return true;
    });
  }
  for (const zoom of ["50", "200"]) assert.equal(parseCommandLine(["--zoom", zoom]).options.zoom, Number(zoom));
});

test("--hide-on-close bare, true and false", () => {
  assert.deepEqual(parseCommandLine(["--hide-on-close"]).options, { hideOnClose: true });
  assert.deepEqual(parseCommandLine(["--hide-on-close", "--maximize"]).options, { hideOnClose: true, maximize: true });
  const withAddress = parseCommandLine(["--hide-on-close", "true", "x.com"]);
  assert.equal(withAddress.options.hideOnClose, true);
  assert.equal(withAddress.address, "x.com");
  assert.equal(parseCommandLine(["--hide-on-close", "false"]).options.hideOnClose, false);
  assert.equal(parseCommandLine(["--hide-on-close=false"]).options.hideOnClose, false);
});

test("--inject repeated and comma-separated collects every file", () => {
  const parsed = parseCommandLine(["--inject", "a.css,b.js", "--inject", " c.js ,", "--inject=d.css"]);
  assert.deepEqual(parsed.options.inject, ["a.css", "b.js", "c.js", "d.css"]);
});

test("a malformed command line ends with 2 and the hint; an extra operand gets the quoting hint", async (t) => {
  const cases = [
    [["--frobnicate", "x.com"], "unknown option '--frobnicate'", "Run kezo --help for the accepted options."],
    [["-x"], "unknown option '-x'", "Run kezo --help for the accepted options."],
    [["--width"], "option '--width <number>' argument missing", "Run kezo --help for the accepted options."],
    [["--maximize=yes"], "option '--maximize' does not take a value", "Run kezo --help for the accepted options."],
    [["My", "App"], /^too many arguments/, /^Quote values that contain spaces/],
  ];
  for (const [argv, message, hint] of cases) {
    const s = setup(t);
    assert.equal(await s.run(["--json", ...argv]), 2, argv.join(" "));
    const { error, ok } = s.result();
    assert.equal(ok, false);
    assert.equal(error.code, "INVALID_INPUT");
    assert.match(error.message, message instanceof RegExp ? message : new RegExp(`^${message.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`));
    assert.match(error.hint, hint instanceof RegExp ? hint : new RegExp(`^${hint.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`));
  }
});

test("-v and --version print 3.19.6; -h and --help list every option in order after the banner", async (t) => {
  for (const flag of ["-v", "--version"]) {
    const s = setup(t);
    assert.equal(await s.run([flag]), 0);
    assert.equal(s.stdout.text, "3.19.6\n");
  }
  const s = setup(t);
  assert.equal(await s.run(["-h"]), 0);
  const help = s.stdout.text;
  assert.ok(help.indexOf("|_|") < help.indexOf("Usage: kezo"), "banner first");
  const flags = [...help.matchAll(/^ {2}(-[-a-z, ]+)/gm)].map((match) => match[1].trim().split(" ")[0]);
  const order = ["--name", "--identifier", "--icon", "--width", "--height", "--min-width", "--min-height", "--zoom",
    "--targets", "--app-version", "--installer-language", "--hide-on-close", "--no-restore-last-url", "--no-bundle",
    "--inject", "--download-dir", "--safe-domain", "--windows-toolchain", "--config", "--json"];
  assert.deepEqual(flags.slice(0, order.length), order);
  for (const hidden of ["--enable-drag-drop", "--microphone", "--internal-url-regex", "-v,", "-h,"]) {
    assert.ok(flags.includes(hidden), hidden);
  }
  assert.match(help, /KEZO_LOGO_DEV_KEY/);
  assert.match(help, /KEZO_BRANDFETCH_KEY/);
  assert.match(help, /KEZO_USE_CN_MIRROR/);
  const plain = setup(t);
  await plain.run(["--help"]);
  assert.equal(plain.stdout.text, help);
});

function configFile(folder, content) {
  const file = path.join(folder, "kezo.config.json");
  fs.writeFileSync(file, typeof content === "string" ? content : JSON.stringify(content));
  return file;
}

test("options file refusals and their texts", (t) => {
  const { folder } = setup(t);
  const cases = [
    ["{ not json", /is not valid JSON/],
    ["[1, 2]", /must hold a JSON object/],
    ["null", /must hold a JSON object/],
    [{ config: "other.json" }, /^"config" is not allowed in a config file\.$/],
    [{ json: true }, /^"json" is not allowed in a config file\.$/],
    [{ version: "1" }, /^"version" is not allowed in a config file\.$/],
    [{ colour: "red" }, /^Unknown config field "colour"/],
    [{ url: 42 }, /"url".*must be a string/],
    [{ inject: "a.css" }, /"inject" must be a list of strings/],
    [{ inject: ["a.css", 3] }, /"inject" must be a list of strings/],
    [{ hideOnClose: "true" }, /"hideOnClose" must be true or false/],
    [{ name: 7 }, /"name" must be a string/],
    [{ title: null }, /"title" must be a string/],
    [{ identifier: [] }, /"identifier" must be a string/],
    [{ width: "800" }, /"width" must be a number/],
    [{ height: -2 }, /"height" must be a finite number of at least 0/],
    [{ zoom: 250 }, /"zoom" must be an integer from 50 to 200/],
    [{ zoom: 75.5 }, /"zoom" must be an integer from 50 to 200/],
    [{ windowsToolchain: "clang" }, /"windowsToolchain" must be "msvc" or "gnu"/],
    [{ fullscreen: 1 }, /"fullscreen" must be true or false/],
  ];
  for (const [content, message] of cases) {
    assert.throws(() => readConfigFile(configFile(folder, content)), (error) => {
      assert.equal(error.code, "INVALID_INPUT");
      assert.match(error.message, message, JSON.stringify(content));
      return true;
    });
  }
  assert.throws(() => readConfigFile(path.join(folder, "missing.json")), { code: "INVALID_INPUT", message: /does not exist/ });
  assert.deepEqual(readConfigFile(configFile(folder, { $schema: "x", url: "a.com", zoom: 80, inject: [] })), {
    options: { zoom: 80, inject: [] },
    url: "a.com",
  });
});

test("command line over options file over default, and the file's url used when none is given", async (t) => {
  const s = setup(t);
  const file = configFile(s.folder, { url: "file-site.org", width: 900, height: 700, title: "From file", zoom: 90 });
  assert.equal(await s.run(["--config", file, "--width", "1000", "--targets", "deb", "--json"]), 0, s.stderr.text);
  const window = JSON.parse(s.generated("kezo.json")).windows[0];
  assert.deepEqual(
    { url: window.url, width: window.width, height: window.height, title: window.title, zoom: window.zoom, min_width: window.min_width },
    { url: "https://file-site.org", width: 1000, height: 700, title: "From file", zoom: 90, min_width: 0 },
  );
  assert.equal(s.result().name, "file-site");
});

test("a bad url in the options file is reported as such before any workspace exists", async (t) => {
  const s = setup(t);
  const file = configFile(s.folder, { url: "./not/here" });
  assert.equal(await s.run(["--config", file, "--json"]), 2);
  assert.match(s.result().error.message, /^Invalid "url" in the config file: The path \.\/not\/here does not exist/);
  assert.deepEqual(fs.readdirSync(s.tmp), []);
  assert.equal(fs.existsSync(path.dirname(s.lockFile)), false);
});

test("a wrong injected file type logs the text and injects nothing", async (t) => {
  const s = setup(t);
  fs.writeFileSync(path.join(s.out, "a.js"), "console.log(1);");
  assert.equal(await s.run(["example.com", "--inject", "a.js,b.txt", "--targets", "deb", "--json"]), 0, s.stderr.text);
  assert.deepEqual(s.result().warnings, ["The injected file must be in either CSS or JS format."]);
  assert.deepEqual(JSON.parse(s.generated("kezo.json")).inject, []);
  assert.equal(s.generated("custom.js"), "");
});

test("download folder forms: ~, ~/x and absolute pass; anything else fails", async (t) => {
  for (const dir of ["~", "~/Downloads/apps", "/srv/downloads"]) {
    const s = setup(t);
    assert.equal(await s.run(["example.com", "--download-dir", dir, "--targets", "deb", "--json"]), 0, dir);
    assert.equal(JSON.parse(s.generated("kezo.json")).download_dir, dir);
  }
  for (const dir of ["Downloads", "~user/x", "./here"]) {
    const s = setup(t);
    assert.equal(await s.run(["example.com", "--download-dir", dir, "--json"]), 2, dir);
    assert.equal(s.result().error.message, "Invalid download directory.");
    assert.deepEqual(fs.readdirSync(s.tmp), []);
  }
});

test("--no-bundle off Linux gives a warning and packages as usual", async (t) => {
  const s = setup(t, { deps: { platform: "darwin" } });
  await s.run(["example.com", "--no-bundle", "--json"]);
  const result = s.result();
  assert.deepEqual(result.warnings, ["--no-bundle applies to Linux only; packaging as usual."]);
  assert.equal(result.platform, "darwin");
  assert.equal(result.error.code, "BUILD_FAILED", "this shell packages for Linux only");
});

test("an app version that is no version is refused, since it names the package files", async (t) => {
  for (const version of ["../../escape", "1.0/2", "", "v1.0"]) {
    const s = setup(t);
    assert.equal(await s.run(["example.com", "--app-version", version, "--json"]), 2, version);
    assert.equal(s.result().error.message, `The app version ${version} is not valid.`);
    assert.deepEqual(s.leftovers(), []);
  }
  const s = setup(t);
  assert.equal(await s.run(["example.com", "--app-version", "2.0.0-beta.1+7", "--targets", "deb", "--json"]), 0);
  assert.equal(JSON.parse(s.generated("vessa.json")).version, "2.0.0-beta.1+7");
});
