// What a run writes into the workspace's generated folder, from the real
// templates: kezo.json, the application configuration, the desktop entry,
// the custom page script and the icon.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { JSDOM } from "jsdom";
import { cli, repo, setup } from "./harness.mjs";

const template = (name) => JSON.parse(fs.readFileSync(path.join(repo, name), "utf8"));
const PNG = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");

function appFor(platform, options, address = { kind: "url", text: "https://example.com" }) {
  return {
    name: "example",
    platform,
    address,
    pageFile: null,
    identifier: "com.kezo.a123456",
    executable: "kezo-example",
    formats: ["deb"],
    inject: [],
    icon: "png/ombel-hollen_512.png",
    options: { ...cli.defaultOptions(platform), ...options },
  };
}

test("kezo.json carries every mapped option, the rest of the template kept", async (t) => {
  const s = setup(t);
  const argv = [
    "https://example.com/app", "--width", "1000", "--height", "700", "--min-width", "400", "--min-height", "300",
    "--zoom", "125", "--fullscreen", "--maximize", "--hide-window-decorations", "--activation-shortcut", "CmdOrCtrl+Shift+K",
    "--always-on-top", "--dark-mode", "--disabled-web-shortcuts", "--hide-on-close", "--incognito", "--no-restore-last-url",
    "--password-autosave", "--title", "Shop", "--wasm", "--force-internal-navigation", "--enable-find",
    "--ignore-certificate-errors", "--new-window", "--user-agent", "Agent/1", "--proxy-url", "http://127.0.0.1:3128",
    "--download-dir", "~/Apps", "--basic-auth", "--multi-instance", "--multi-window", "--safe-domain", "a.example.org, b.net",
    "--targets", "deb", "--json",
  ];
  assert.equal(await s.run(argv), 0, s.stderr.text);
  const written = JSON.parse(s.generated("kezo.json"));
  const original = template("kezo.json");
  assert.deepEqual(written.windows[0], {
    ...original.windows[0],
    url: "https://example.com/app", url_type: "web", width: 1000, height: 700, min_width: 400, min_height: 300,
    zoom: 125, fullscreen: true, maximize: true, resizable: true, hide_title_bar: false, hide_window_decorations: true,
    activation_shortcut: "CmdOrCtrl+Shift+K", always_on_top: true, dark_mode: true, disabled_web_shortcuts: true,
    hide_on_close: true, incognito: true, restore_last_url: false, password_autosave: true, title: "Shop",
    enable_wasm: true, start_to_tray: false, force_internal_navigation: true,
    internal_url_regex: "^https?://([^/?#]*\\.)?(a\\.example\\.org|b\\.net)([/:?#]|$)", enable_find: true,
    ignore_certificate_errors: true, new_window: true,
  });
  assert.deepEqual(written.user_agent, { ...original.user_agent, linux: "Agent/1" });
  assert.deepEqual(written.system_tray, original.system_tray);
  assert.deepEqual(
    [written.system_tray_path, written.proxy_url, written.download_dir, written.basic_auth, written.multi_instance, written.multi_window, written.inject],
    [original.system_tray_path, "http://127.0.0.1:3128", "~/Apps", true, true, true, []],
  );
  const regex = new RegExp(written.windows[0].internal_url_regex);
  assert.ok(regex.test("https://x.a.example.org/page") && regex.test("http://b.net"));
  assert.ok(!regex.test("https://evilb.net/") && !regex.test("https://b.net.evil.com/"));
});

test("local pages: a folder needs index.html; a page file is named, alone or with its folder", async (t) => {
  const s = setup(t);
  const pages = path.join(s.folder, "pages");
  fs.mkdirSync(pages);
  fs.writeFileSync(path.join(pages, "main.html"), "<p>main</p>");
  fs.writeFileSync(path.join(pages, "other.css"), "p{}");

  assert.equal(await s.run([pages, "--json"]), 2);
  assert.equal(s.result().error.message, `The folder ${pages} has no index.html at its root.`);

  const single = setup(t);
  assert.equal(await single.run([path.join(pages, "main.html"), "--targets", "deb", "--json"]), 0, single.stderr.text);
  const window = JSON.parse(single.generated("kezo.json")).windows[0];
  assert.deepEqual([window.url, window.url_type], ["main.html", "local"]);
  assert.deepEqual(fs.readdirSync(single.capturedPages).sort(), ["cli.js", "main.html"]);

  const whole = setup(t);
  assert.equal(await whole.run([path.join(pages, "main.html"), "--use-local-file", "--targets", "deb", "--json"]), 0);
  assert.deepEqual(fs.readdirSync(whole.capturedPages).sort(), ["cli.js", "main.html", "other.css"]);

  fs.writeFileSync(path.join(pages, "index.html"), "<p>index</p>");
  const folder = setup(t);
  assert.equal(await folder.run([pages, "--targets", "deb", "--json"]), 0);
  const local = JSON.parse(folder.generated("kezo.json")).windows[0];
  assert.deepEqual([local.url, local.url_type], ["index.html", "local"]);
});

test("start_to_tray only with the tray; the macOS-only and not-macOS keys", () => {
  const kezo = template("kezo.json");
  const window = (platform, options) => cli.kezoConfig(kezo, appFor(platform, options)).windows[0];
  assert.equal(window("linux", { startToTray: true }).start_to_tray, false);
  assert.equal(window("linux", { startToTray: true, showSystemTray: true }).start_to_tray, true);
  const both = { hideTitleBar: true, hideWindowDecorations: true };
  assert.deepEqual(
    ["linux", "darwin", "win32"].map((p) => [window(p, both).hide_title_bar, window(p, both).hide_window_decorations]),
    [[false, true], [true, false], [false, true]],
  );
  const mac = cli.kezoConfig(kezo, appFor("darwin", { userAgent: "Mac/1", showSystemTray: true }));
  assert.equal(mac.user_agent.macos, "Mac/1");
  assert.equal(mac.user_agent.linux, kezo.user_agent.linux);
  assert.deepEqual(mac.system_tray, { ...kezo.system_tray, macos: true });
  assert.equal(window("linux", {}).title, null, "no title given: the product name is the window title");
});

test("the application configuration: names, version, bundle, desktop template, wasm headers, no tray entry", () => {
  const vessa = { ...template("vessa.json"), app: { ...template("vessa.json").app, trayIcon: { id: "kezo-tray" } } };
  const plain = cli.appConfig(vessa, appFor("linux", { appVersion: "2.3.4", installerLanguage: "de-DE" }));
  assert.equal(plain.productName, "example");
  assert.equal(plain.identifier, "com.kezo.a123456");
  assert.equal(plain.version, "2.3.4");
  assert.equal(plain.mainBinaryName, "kezo-example");
  assert.equal("trayIcon" in plain.app, false);
  assert.deepEqual(plain.app.security, vessa.app.security);
  assert.deepEqual(plain.bundle.targets, ["deb"]);
  assert.deepEqual(plain.bundle.icon, ["png/ombel-hollen_512.png"]);
  assert.deepEqual(plain.bundle.linux.deb, { ...vessa.bundle.linux.deb, desktopTemplate: ".kezo/com.kezo.example.desktop" });
  assert.deepEqual(plain.bundle.linux.rpm, { ...vessa.bundle.linux.rpm, desktopTemplate: ".kezo/com.kezo.example.desktop" });
  assert.deepEqual(plain.bundle.windows.wix.language, ["de-DE"]);
  assert.equal(plain.build.frontendDist, vessa.build.frontendDist);

  const wasm = cli.appConfig(vessa, appFor("linux", { wasm: true }));
  assert.deepEqual(wasm.app.security.headers, {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
  });
});

test("the desktop entry, line by line, with and without a Chinese title", () => {
  const lines = (title) => cli.desktopEntry({ name: "shop", title, executable: "kezo-shop" });
  const expected = (titleLine) =>
    [
      "[Desktop Entry]", "Version=1.0", "Type=Application", "Name=shop", titleLine, "Comment=shop", "Exec=kezo-shop",
      "Icon=kezo-shop", "StartupWMClass=kezo-shop", "Categories=Network;WebBrowser;Utility;",
      "MimeType=text/html;text/xml;application/xhtml_xml;", "StartupNotify=true", "Terminal=false", "",
    ].join("\n");
  assert.equal(lines(""), expected(""));
  assert.equal(lines("Shop"), expected(""));
  assert.equal(lines("我的商店"), expected("Name[zh_CN]=我的商店"));
  assert.equal(lines("商店\nExec=rm -rf ~\\x"), expected("Name[zh_CN]=商店\\nExec=rm -rf ~\\\\x"));
  assert.equal(cli.desktopFileName("shop"), "com.kezo.shop.desktop");
});

test("injected CSS and JS run once the document is parsed, CSS through the page's style hook when it has one", async (t) => {
  const s = setup(t);
  fs.writeFileSync(path.join(s.out, "look.css"), 'body { color: rgb(1, 2, 3); } /* "quoted" </style> */');
  fs.writeFileSync(path.join(s.out, "act.js"), 'document.body.dataset.injected = "yes";');
  assert.equal(await s.run(["example.com", "--inject", "look.css", "--inject", "act.js", "--targets", "deb", "--json"]), 0);
  const kezo = JSON.parse(s.generated("kezo.json"));
  assert.deepEqual(kezo.inject, [path.join(s.out, "look.css"), path.join(s.out, "act.js")]);
  const script = s.generated("custom.js");

  // The page's own DOMContentLoaded comes after this synchronous start.
  const load = async (withHook) => {
    const dom = new JSDOM("<!doctype html><html><head></head><body></body></html>", { runScripts: "outside-only" });
    const styled = [];
    if (withHook) dom.window.__KEZO_INJECT_STYLE__ = (css) => styled.push(css);
    const parsed = new Promise((resolve) => dom.window.addEventListener("DOMContentLoaded", resolve));
    dom.window.eval(script);
    assert.equal(dom.window.document.body.dataset.injected, undefined, "nothing before DOMContentLoaded");
    await parsed;
    return { dom, styled };
  };
  const hooked = await load(true);
  assert.deepEqual(hooked.styled, ['body { color: rgb(1, 2, 3); } /* "quoted" </style> */']);
  assert.equal(hooked.dom.window.document.querySelectorAll("style").length, 0);
  assert.equal(hooked.dom.window.document.body.dataset.injected, "yes");

  const plain = await load(false);
  const [style] = plain.dom.window.document.querySelectorAll("head style");
  assert.equal(style.textContent, 'body { color: rgb(1, 2, 3); } /* "quoted" </style> */');
  assert.equal(plain.dom.window.getComputedStyle(plain.dom.window.document.body).color, "rgb(1, 2, 3)");
});

test("site icons: keyed services only with a key from the environment, in random order, then the open ones", async (t) => {
  const keys = { KEZO_LOGO_DEV_KEY: "secret-logo-key", KEZO_BRANDFETCH_KEY: "secret-brand-key" };
  const asked = [];
  const s = setup(t, {
    env: keys,
    deps: {
      random: () => 0,
      fetch: async (url) => {
        asked.push(url);
        if (!url.endsWith("/favicon.ico")) return { ok: false, status: 404 };
        return { ok: true, status: 200, arrayBuffer: async () => PNG };
      },
    },
  });
  assert.equal(await s.run(["https://shop.example.com/x", "--targets", "deb", "--debug", "--json"]), 0, s.stderr.text);
  assert.deepEqual(asked.map((url) => new URL(url).host), ["cdn.brandfetch.io", "img.logo.dev", "www.google.com", "shop.example.com"]);
  assert.ok(asked[0].includes("secret-brand-key") && asked[1].includes("secret-logo-key"));
  const vessa = JSON.parse(s.generated("vessa.json"));
  assert.deepEqual(vessa.bundle.icon, [".kezo/png/example.png"]);
  assert.deepEqual(fs.readFileSync(path.join(s.folder, "captured", ".kezo", "png", "example.png")), PNG);
  for (const [where, text] of [
    ["stdout", s.stdout.text], ["stderr", s.stderr.text], ["kezo.json", s.generated("kezo.json")],
    ["vessa.json", s.generated("vessa.json")], ["custom.js", s.generated("custom.js")],
  ]) {
    assert.ok(!text.includes("secret-"), `no key in ${where}`);
  }
  assert.deepEqual(cli.apiKeys({ KEZO_LOGO_DEV_KEY: " k " }), { "logo.dev": "k" });
  assert.deepEqual(cli.apiKeys({}), {});

  const oneKey = cli.iconCandidates("https://shop.example.com", { "logo.dev": "k" }, () => 0).map((c) => c.source);
  assert.deepEqual(oneKey, ["logo.dev", "google", "the site's /favicon.ico"]);
});

test("no icon found: the default; a given icon of the wrong type: the default with a warning", async (t) => {
  const s = setup(t);
  assert.equal(await s.run(["example.com", "--targets", "deb", "--json"]), 0);
  assert.deepEqual(JSON.parse(s.generated("vessa.json")).bundle.icon, ["png/ombel-hollen_512.png"]);

  const wrong = setup(t);
  fs.writeFileSync(path.join(wrong.out, "icon.ico"), "ico");
  assert.equal(await wrong.run(["example.com", "--icon", "icon.ico", "--targets", "deb", "--json"]), 0);
  assert.deepEqual(wrong.result().warnings, ["The icon must be a .png file on this system; the default icon is used instead."]);
  assert.deepEqual(JSON.parse(wrong.generated("vessa.json")).bundle.icon, ["png/ombel-hollen_512.png"]);

  const given = setup(t);
  fs.writeFileSync(path.join(given.out, "mine.png"), PNG);
  assert.equal(await given.run(["example.com", "--icon", "mine.png", "--targets", "deb", "--json"]), 0);
  assert.deepEqual(JSON.parse(given.generated("vessa.json")).bundle.icon, [".kezo/png/example.png"]);
  assert.deepEqual(given.result().warnings, []);
});
