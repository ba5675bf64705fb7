#!/usr/bin/env node
// kezo-cli: turns a web address, a page file or a folder of built pages into
// an installable package of a Kezo application. It is stored and copied on
// its own, so it imports nothing but Node's built-in modules.
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { domainToUnicode, fileURLToPath, pathToFileURL } from "node:url";

export const VERSION = "3.19.6";

export const ERROR_EXIT_CODES = Object.freeze({
  INVALID_INPUT: 2,
  BUILD_FAILED: 3,
  NETWORK: 3,
  ENV_MISSING: 4,
  UNEXPECTED: 1,
});

const PHASE_CODES = { input: "INVALID_INPUT", prepare: "ENV_MISSING", build: "BUILD_FAILED" };
const HELP_HINT = "Run kezo --help for the accepted options.";
const QUOTE_HINT = 'Quote values that contain spaces, for example --title "My App".';
const TOOL_TIMEOUT_MS = 900_000;
const NPM_TIMEOUT_MS = 600_000;
const NPM_TIMEOUT_WINDOWS_MS = 900_000;
const LOCK_STEP_MS = 200;
const LOCK_LIMIT_MS = 900_000;
const KILL_AFTER_MS = 250;
const STOP_GIVE_UP_MS = 5_000;
const VERSION_CHECK_EVERY_MS = 60_000;
const LOCK_FILE = ".kezo-build.lock";
const GENERATED = ".kezo";
const PAGE_FOLDER = "dist";
const PAGE_BACKUP = ".kezo-dist-backup";
const CN_NPM_REGISTRY = "https://registry.npmmirror.com";
const PUBLIC_SUFFIX_LIST = "/usr/share/publicsuffix/public_suffix_list.dat";
const CHINESE = "\u4e00-\u9fff";

export class KezoError extends Error {
  constructor(code, message, hint = null) {
    super(message);
    this.name = "KezoError";
    this.code = code;
    this.hint = hint;
  }
}

const invalid = (message, hint = null) => new KezoError("INVALID_INPUT", message, hint);

// ---------------------------------------------------------------------------
// Options

// [flags, field, kind, help]; the help lists them in this order.
const OPTIONS = [
  ["--name <string>", "name", "string", "application name"],
  ["--identifier <string>", "identifier", "string", "application identifier"],
  ["--icon <string>", "icon", "string", "icon file, or web address of an image"],
  ["--width <number>", "width", "number", "window width"],
  ["--height <number>", "height", "number", "window height"],
  ["--min-width <number>", "minWidth", "number", "minimum window width"],
  ["--min-height <number>", "minHeight", "number", "minimum window height"],
  ["--zoom <number>", "zoom", "zoom", "initial page zoom in percent (50 to 200)"],
  ["--targets <string>", "targets", "string", "package formats, comma-separated"],
  ["--app-version <string>", "appVersion", "string", "application version"],
  ["--installer-language <string>", "installerLanguage", "string", "Windows installer language"],
  ["--hide-on-close [boolean]", "hideOnClose", "optbool", "hide the window instead of closing it"],
  ["--no-restore-last-url", "restoreLastUrl", "negate", "do not reopen the last visited address"],
  ["--no-bundle", "bundle", "negate", "Linux only: produce the bare executable"],
  ["--inject <files>", "inject", "list", "CSS or JS files to inject, comma-separated, repeatable"],
  ["--download-dir <path>", "downloadDir", "string", "download folder: an absolute path, ~ or ~/path"],
  ["--safe-domain <domains>", "safeDomain", "string", "domains kept inside the app, comma-separated"],
  ["--windows-toolchain <toolchain>", "windowsToolchain", "toolchain", "msvc or gnu"],
  ["--config <path>", null, "config", "options file (JSON)"],
  ["--json", null, "json", "print a machine-readable result"],
  ["--use-local-file", "useLocalFile", "bool", "for a page file: package its whole folder"],
  ["--fullscreen", "fullscreen", "bool", "start in full screen"],
  ["--hide-title-bar", "hideTitleBar", "bool", "macOS only: hide the title bar"],
  ["--hide-window-decorations", "hideWindowDecorations", "bool", "Windows and Linux only: no window decorations"],
  ["--multi-arch", "multiArch", "bool", "macOS: build for both architectures"],
  ["--debug", "debug", "bool", "debug build"],
  ["--basic-auth", "basicAuth", "bool", "allow basic authentication"],
  ["--always-on-top", "alwaysOnTop", "bool", "keep the window above others"],
  ["--maximize", "maximize", "bool", "start maximized"],
  ["--dark-mode", "darkMode", "bool", "dark window theme"],
  ["--disabled-web-shortcuts", "disabledWebShortcuts", "bool", "switch off the page shortcuts"],
  ["--show-system-tray", "showSystemTray", "bool", "show a tray icon"],
  ["--incognito", "incognito", "bool", "keep no web data"],
  ["--password-autosave", "passwordAutosave", "bool", "let the page save passwords"],
  ["--wasm", "wasm", "bool", "send the headers WebAssembly threads need"],
  ["--enable-drag-drop", "enableDragDrop", "bool", "ignored", true],
  ["--keep-binary", "keepBinary", "bool", "also copy the executable, as the name followed by -binary"],
  ["--multi-instance", "multiInstance", "bool", "allow several running instances"],
  ["--multi-window", "multiWindow", "bool", "allow several windows"],
  ["--start-to-tray", "startToTray", "bool", "start hidden in the tray"],
  ["--force-internal-navigation", "forceInternalNavigation", "bool", "open every link inside the app"],
  ["--enable-find", "enableFind", "bool", "find in page"],
  ["--ignore-certificate-errors", "ignoreCertificateErrors", "bool", "accept invalid certificates"],
  ["--iterative-build", "iterativeBuild", "bool", "macOS: build the app only, without an installer"],
  ["--new-window", "newWindow", "bool", "let pages open new windows"],
  ["--install", "install", "bool", "macOS: install the app after building"],
  ["--camera", "camera", "bool", "macOS: ask for the camera"],
  ["--microphone", "microphone", "bool", "macOS: ask for the microphone"],
  ["--proxy-url <url>", "proxyUrl", "string", "network proxy address"],
  ["--user-agent <string>", "userAgent", "string", "browser identification text"],
  ["--activation-shortcut <string>", "activationShortcut", "string", "global shortcut that shows the window"],
  ["--system-tray-icon <string>", "systemTrayIcon", "string", "tray icon file"],
  ["--title <string>", "title", "string", "window title"],
  ["--internal-url-regex <string>", "internalUrlRegex", "string", "addresses kept inside the app"],
  ["-v, --version", null, "version", "print the version"],
  ["-h, --help", null, "help", "print this help"],
].map(([flags, field, kind, help, hidden = false]) => {
  const long = flags.match(/--[a-z-]+/)[0];
  const short = flags.match(/^-[a-z],/)?.[0].slice(0, 2) ?? null;
  return { flags, long, short, field, kind, help, hidden };
});

const TAKES_VALUE = new Set(["string", "number", "zoom", "list", "toolchain", "config"]);

function isRpmFamily(osRelease) {
  const ids = [/^ID=(.*)$/m, /^ID_LIKE=(.*)$/m]
    .map((rule) => osRelease.match(rule)?.[1] ?? "")
    .join(" ")
    .replace(/"/g, "")
    .split(/\s+/);
  return ids.some((id) => ["fedora", "rhel", "centos", "suse", "opensuse", "rocky", "almalinux", "mageia"].includes(id));
}

function defaultTargets(platform, osRelease) {
  if (platform === "linux") return isRpmFamily(osRelease) ? "rpm,appimage" : "deb,appimage";
  if (platform === "darwin") return "dmg";
  if (platform === "win32") return "msi";
  return "deb";
}

export function defaultOptions(platform, osRelease = "") {
  const options = {
    url: null,
    name: "",
    identifier: "",
    icon: "",
    width: 1200,
    height: 780,
    minWidth: 0,
    minHeight: 0,
    zoom: 100,
    targets: defaultTargets(platform, osRelease),
    appVersion: "1.0.0",
    installerLanguage: "en-US",
    hideOnClose: platform === "darwin",
    restoreLastUrl: true,
    bundle: true,
    inject: [],
    downloadDir: "",
    safeDomain: "",
    windowsToolchain: null,
  };
  for (const option of OPTIONS) {
    if (option.kind === "bool") options[option.field] = false;
    if (option.kind === "string" && !(option.field in options)) options[option.field] = "";
  }
  return options;
}

function numberRule(text) {
  const value = typeof text === "number" ? text : text.trim() === "" ? NaN : Number(text);
  if (!Number.isFinite(value)) return { error: "Not a number." };
  if (value < 0) return { error: "Must not be negative." };
  return { value };
}

function zoomRule(value) {
  const number = typeof value === "number" ? value : value.trim() === "" ? NaN : Number(value);
  if (!Number.isInteger(number) || number < 50 || number > 200) {
    return { error: "Must be an integer from 50 to 200." };
  }
  return { value: number };
}

function toolchainRule(value) {
  return value === "msvc" || value === "gnu" ? { value } : { error: "Must be msvc or gnu." };
}

const splitList = (text) => text.split(",").map((item) => item.trim()).filter(Boolean);

function optionValue(option, raw) {
  const checked = { number: numberRule, zoom: zoomRule, toolchain: toolchainRule }[option.kind]?.(raw);
  if (!checked) return raw;
  if (checked.error) throw invalid(`option '${option.flags}' argument '${raw}' is invalid. ${checked.error}`, HELP_HINT);
  return checked.value;
}

// Reads the command line. Returns { options, given, address, help, version },
// where `given` holds the fields set on the command line.
export function parseCommandLine(argv) {
  const parsed = { options: {}, given: new Set(), operands: [], help: false, version: false, json: false, config: null };
  const byName = new Map();
  for (const option of OPTIONS) {
    byName.set(option.long, option);
    if (option.short) byName.set(option.short, option);
  }
  for (let index = 0; index < argv.length; index++) {
    const token = argv[index];
    if (token === "--") {
      parsed.operands.push(...argv.slice(index + 1));
      break;
    }
    if (!token.startsWith("-") || token === "-") {
      parsed.operands.push(token);
      continue;
    }
    const equals = token.startsWith("--") ? token.indexOf("=") : -1;
    const name = equals === -1 ? token : token.slice(0, equals);
    const inline = equals === -1 ? undefined : token.slice(equals + 1);
    const option = byName.get(name);
    if (!option) throw invalid(`unknown option '${name}'`, HELP_HINT);

    let raw = inline;
    if (TAKES_VALUE.has(option.kind) && raw === undefined) {
      if (index + 1 >= argv.length) throw invalid(`option '${option.flags}' argument missing`, HELP_HINT);
      raw = argv[++index];
    } else if (option.kind === "optbool" && raw === undefined) {
      const next = argv[index + 1];
      if (next !== undefined && !next.startsWith("-")) raw = argv[++index];
    } else if (!TAKES_VALUE.has(option.kind) && option.kind !== "optbool" && raw !== undefined) {
      throw invalid(`option '${option.flags}' does not take a value`, HELP_HINT);
    }
    applyOption(parsed, option, raw);
  }
  if (parsed.operands.length > 1) {
    throw invalid(`too many arguments: expected one address or path but got ${parsed.operands.length}.`, QUOTE_HINT);
  }
  parsed.address = parsed.operands[0] ?? null;
  return parsed;
}

function applyOption(parsed, option, raw) {
  switch (option.kind) {
    case "help":
      parsed.help = true;
      return;
    case "version":
      parsed.version = true;
      return;
    case "json":
      parsed.json = true;
      return;
    case "config":
      parsed.config = raw;
      return;
    case "bool":
      parsed.options[option.field] = true;
      break;
    case "negate":
      parsed.options[option.field] = false;
      break;
    case "optbool":
      if (raw === undefined || raw === "true") parsed.options[option.field] = true;
      else if (raw === "false") parsed.options[option.field] = false;
      else throw invalid("--hide-on-close must be true or false", HELP_HINT);
      break;
    case "list":
      parsed.options[option.field] = [...(parsed.options[option.field] ?? []), ...splitList(raw)];
      break;
    default:
      parsed.options[option.field] = optionValue(option, raw);
  }
  parsed.given.add(option.field);
}

const BANNER = String.raw`
 _  __ _____ _____ ___
| |/ /| ____|__  // _ \
| ' / |  _|   / /| | | |
| . \ | |___ / /_| |_| |
|_|\_\|_____/____|\___/
`;

export function helpText() {
  const width = Math.max(...OPTIONS.map((option) => option.flags.length)) + 2;
  const lines = [
    BANNER.slice(1),
    `kezo-cli ${VERSION}: turns a web address or built pages into a desktop application.`,
    "",
    "Usage: kezo [options] [url]",
    "",
    "Arguments:",
    `  ${"url".padEnd(width)}web address, page file or page folder to package`,
    "",
    "Options:",
    ...OPTIONS.map((option) => `  ${option.flags.padEnd(width)}${option.help}`),
    "",
    "Environment:",
    ...ICON_SERVICES.filter((service) => service.keyEnv).map(
      (service) => `  ${service.keyEnv.padEnd(width)}access key of the icon service ${service.id}`,
    ),
    `  ${"KEZO_USE_CN_MIRROR".padEnd(width)}1, true, yes or on: use the package registry's mirror in China`,
    "",
  ];
  return lines.join("\n");
}

// ---------------------------------------------------------------------------
// Options file

const FILE_REFUSED = new Set(["config", "json", "version"]);

function fileFieldRule(option, value) {
  const kind = option.kind;
  if (kind === "bool" || kind === "negate" || kind === "optbool") {
    return typeof value === "boolean" ? { value } : { error: "must be true or false" };
  }
  if (kind === "list") {
    return Array.isArray(value) && value.every((item) => typeof item === "string")
      ? { value: [...value] }
      : { error: "must be a list of strings" };
  }
  if (kind === "number") {
    if (typeof value !== "number") return { error: "must be a number" };
    const checked = numberRule(value);
    return checked.error ? { error: `must be a finite number of at least 0 (${checked.error})` } : checked;
  }
  if (kind === "zoom") {
    return typeof value === "number" && zoomRule(value).value !== undefined
      ? { value }
      : { error: "must be an integer from 50 to 200" };
  }
  if (kind === "toolchain") return toolchainRule(value).error ? { error: 'must be "msvc" or "gnu"' } : { value };
  return typeof value === "string" ? { value } : { error: "must be a string" };
}

// Reads an options file into { options, url } (url as written, or null).
export function readConfigFile(file) {
  let text;
  try {
    text = fs.readFileSync(file, "utf8");
  } catch (error) {
    throw invalid(`Cannot read the config file ${file}: ${error.code === "ENOENT" ? "it does not exist" : error.message}.`);
  }
  let data;
  try {
    data = JSON.parse(text);
  } catch (error) {
    throw invalid(`The config file ${file} is not valid JSON: ${error.message}`);
  }
  if (data === null || typeof data !== "object" || Array.isArray(data)) {
    throw invalid(`The config file ${file} must hold a JSON object.`);
  }
  const byField = new Map(OPTIONS.filter((option) => option.field).map((option) => [option.field, option]));
  const options = {};
  let url = null;
  for (const [field, value] of Object.entries(data)) {
    if (field === "$schema") continue;
    if (field === "url") {
      if (typeof value !== "string") throw invalid('Invalid "url" in the config file: it must be a string.');
      url = value;
      continue;
    }
    if (FILE_REFUSED.has(field)) throw invalid(`"${field}" is not allowed in a config file.`);
    const option = byField.get(field);
    if (!option) throw invalid(`Unknown config field "${field}" in ${file}.`);
    const checked = fileFieldRule(option, value);
    if (checked.error) throw invalid(`Config field "${field}" ${checked.error}.`);
    options[field] = checked.value;
  }
  return { options, url };
}

// ---------------------------------------------------------------------------
// Names

const expandHome = (text, home) => (text === "~" ? home : text.startsWith("~/") ? path.join(home, text.slice(2)) : text);
const isPathShaped = (text) => /^(\.\/|\.\.\/|\/|~\/)/.test(text) || /^[A-Za-z]:[\\/]/.test(text);

// The address argument: { kind: "path", path (absolute), text } or { kind: "url", text }.
export function resolveAddress(text, { cwd, home }) {
  const local = path.resolve(cwd, expandHome(text, home));
  if (fs.existsSync(local)) return { kind: "path", path: local, text };
  if (isPathShaped(text)) {
    throw invalid(`The path ${text} does not exist. Check the path, or pass a web URL instead.`);
  }
  return { kind: "url", text: URL.canParse(text) ? text : `https://${text}` };
}

export function packageForm(text) {
  return text
    .toLowerCase()
    .replace(new RegExp(`[^a-z0-9${CHINESE}]+`, "gu"), "-")
    .replace(/^-+|-+$/g, "");
}

function cleanDisplayName(text) {
  return text
    .replace(new RegExp(`[^A-Za-z0-9${CHINESE} .\\-\\s]`, "gu"), "")
    .replace(/^[\s.-]+/, "")
    .replace(/\s+/g, " ");
}

let suffixRules = null;
function publicSuffixRules(file) {
  if (suffixRules?.file === file) return suffixRules;
  suffixRules = { file, rules: null };
  let text;
  try {
    text = fs.readFileSync(file, "utf8");
  } catch {
    return suffixRules;
  }
  const rules = { exact: new Set(), wild: new Set(), except: new Set() };
  for (const line of text.split("\n")) {
    const rule = line.trim().split(/\s/)[0];
    if (!rule || rule.startsWith("//")) continue;
    if (rule.startsWith("!")) rules.except.add(rule.slice(1));
    else if (rule.startsWith("*.")) rules.wild.add(rule.slice(2));
    else rules.exact.add(rule);
  }
  suffixRules.rules = rules;
  return suffixRules;
}

// The registrable domain of a host name, or null (addresses, single labels).
export function registrableDomain(hostname, listFile = PUBLIC_SUFFIX_LIST) {
  const host = domainToUnicode(hostname.toLowerCase()).replace(/\.$/, "") || hostname.toLowerCase();
  if (!host || /^[\d.]+$/.test(host) || host.includes(":") || host.startsWith("[")) return null;
  const labels = host.split(".");
  const { rules } = publicSuffixRules(listFile);
  if (!rules) return labels.length >= 2 ? labels.slice(-2).join(".") : null;
  let suffixLength = 1;
  for (let start = 0; start < labels.length; start++) {
    const candidate = labels.slice(start).join(".");
    const parent = labels.slice(start + 1).join(".");
    if (rules.except.has(candidate)) {
      suffixLength = labels.length - start - 1;
      break;
    }
    if (rules.exact.has(candidate) || (parent && rules.wild.has(parent))) {
      suffixLength = labels.length - start;
      break;
    }
  }
  return labels.length > suffixLength ? labels.slice(-suffixLength - 1).join(".") : null;
}

export function defaultName(address, platform, listFile = PUBLIC_SUFFIX_LIST) {
  if (address.kind === "path") {
    const parsed = path.parse(address.path);
    const base = fs.statSync(address.path).isDirectory() ? parsed.base : parsed.name;
    const name = platform === "linux" ? packageForm(base) : cleanDisplayName(base);
    return name || "kezo-app";
  }
  let hostname = "";
  try {
    hostname = new URL(address.text).hostname;
  } catch {
    return "kezo";
  }
  const domain = registrableDomain(hostname, listFile);
  const label = domain?.split(".")[0];
  if (!label) return "kezo";
  return platform === "linux" ? label : label[0].toUpperCase() + label.slice(1);
}

export function isValidName(name, platform) {
  const rule =
    platform === "linux"
      ? new RegExp(`^[a-z0-9${CHINESE}][a-z0-9${CHINESE}-]*$`, "u")
      : new RegExp(`^[A-Za-z0-9${CHINESE}][A-Za-z0-9${CHINESE} .-]*$`, "u");
  return rule.test(name);
}

function nameRuleText(platform) {
  return platform === "linux"
    ? "lower-case letters a-z, digits, Chinese characters and '-', beginning with a letter, digit or Chinese character"
    : "letters, digits, Chinese characters, spaces, '.' and '-', beginning with a letter, digit or Chinese character";
}

export function identifierFor({ identifier, address, name, nameGiven }) {
  if (identifier) {
    if (!/^[A-Za-z][A-Za-z0-9.-]*[A-Za-z0-9]$/.test(identifier)) {
      throw invalid(
        `The identifier ${identifier} is not valid.`,
        "Use a letter, then letters, digits, '.' or '-', ending in a letter or digit (for example com.example.app).",
      );
    }
    return identifier;
  }
  const source = nameGiven ? `${address}::${name}` : address;
  return `com.kezo.a${createHash("md5").update(source).digest("hex").slice(0, 6)}`;
}

export function executableName(name, platform) {
  if (platform === "linux") return `kezo-${packageForm(name)}`;
  return `kezo-${name.replace(new RegExp(`[^A-Za-z0-9${CHINESE}]`, "gu"), "").toLowerCase()}`;
}

// ---------------------------------------------------------------------------
// Configuration written into the workspace's generated folder

const PLATFORM_KEYS = { darwin: "macos", win32: "windows", linux: "linux" };
const platformKey = (platform) => PLATFORM_KEYS[platform] ?? "linux";

function safeDomainRegex(domains) {
  const list = splitList(domains).map((domain) => domain.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
  return list.length ? `^https?://([^/?#]*\\.)?(${list.join("|")})([/:?#]|$)` : "";
}

// kezo.json from the template, for the resolved run `app`.
export function kezoConfig(template, app) {
  const { options: o, platform } = app;
  const config = structuredClone(template);
  const key = platformKey(platform);
  const onMac = platform === "darwin";
  const local = app.address.kind === "path";
  const page = local ? (app.pageFile ?? "index.html") : app.address.text;
  config.windows[0] = {
    ...config.windows[0],
    url: page,
    url_type: local ? "local" : "web",
    width: o.width,
    height: o.height,
    fullscreen: o.fullscreen,
    maximize: o.maximize,
    resizable: true,
    hide_title_bar: onMac && o.hideTitleBar,
    hide_window_decorations: !onMac && o.hideWindowDecorations,
    activation_shortcut: o.activationShortcut,
    always_on_top: o.alwaysOnTop,
    dark_mode: o.darkMode,
    disabled_web_shortcuts: o.disabledWebShortcuts,
    hide_on_close: o.hideOnClose,
    incognito: o.incognito,
    restore_last_url: o.restoreLastUrl,
    password_autosave: o.passwordAutosave,
    title: o.title || null,
    enable_wasm: o.wasm,
    start_to_tray: o.startToTray && o.showSystemTray,
    force_internal_navigation: o.forceInternalNavigation,
    internal_url_regex: o.internalUrlRegex || safeDomainRegex(o.safeDomain),
    enable_find: o.enableFind,
    zoom: o.zoom,
    min_width: o.minWidth,
    min_height: o.minHeight,
    ignore_certificate_errors: o.ignoreCertificateErrors,
    new_window: o.newWindow,
  };
  if (o.userAgent) config.user_agent = { ...config.user_agent, [key]: o.userAgent };
  config.system_tray = { ...config.system_tray, [key]: o.showSystemTray };
  if (o.systemTrayIcon) config.system_tray_path = o.systemTrayIcon;
  config.inject = app.inject;
  config.proxy_url = o.proxyUrl;
  config.download_dir = o.downloadDir;
  config.basic_auth = o.basicAuth;
  config.multi_instance = o.multiInstance;
  config.multi_window = o.multiWindow;
  return config;
}

// The window shell's application configuration from its template.
export function appConfig(template, app) {
  const config = structuredClone(template);
  const desktop = `${GENERATED}/${desktopFileName(app.name)}`;
  config.productName = app.name;
  config.identifier = app.identifier;
  config.version = app.options.appVersion;
  config.mainBinaryName = app.executable;
  config.app = { ...config.app };
  delete config.app.trayIcon;
  delete config.trayIcon;
  if (app.options.wasm) {
    config.app.security = {
      ...config.app.security,
      headers: { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" },
    };
  }
  const bundle = { ...config.bundle };
  bundle.targets = app.formats;
  bundle.icon = [app.icon];
  bundle.resources = bundle.resources ?? [];
  const linux = { ...bundle.linux };
  for (const format of ["deb", "rpm"]) linux[format] = { ...linux[format], desktopTemplate: desktop };
  bundle.linux = linux;
  bundle.windows = { ...bundle.windows, wix: { ...bundle.windows?.wix, language: [app.options.installerLanguage] } };
  config.bundle = bundle;
  return config;
}

export const desktopFileName = (name) => `com.kezo.${packageForm(name)}.desktop`;

// Desktop-entry string escapes, so user text cannot start a line of its own.
const desktopEscape = (text) =>
  text.replace(/\\/g, "\\\\").replace(/\n/g, "\\n").replace(/\r/g, "\\r").replace(/\t/g, "\\t");

export function desktopEntry({ name, title, executable }) {
  const chineseTitle = title && /[\u4e00-\u9fa5]/.test(title) ? `Name[zh_CN]=${desktopEscape(title)}` : "";
  return [
    "[Desktop Entry]",
    "Version=1.0",
    "Type=Application",
    `Name=${name}`,
    chineseTitle,
    `Comment=${name}`,
    `Exec=${executable}`,
    `Icon=${executable}`,
    `StartupWMClass=${executable}`,
    "Categories=Network;WebBrowser;Utility;",
    "MimeType=text/html;text/xml;application/xhtml_xml;",
    "StartupNotify=true",
    "Terminal=false",
    "",
  ].join("\n");
}

// The custom page script: each injected file runs once the document is parsed.
export function injectedScript(files) {
  return files
    .map(({ file, text }) => {
      if (file.endsWith(".css")) {
        return [
          'window.addEventListener("DOMContentLoaded", (_event) => {',
          `  const css = ${JSON.stringify(text)};`,
          '  if (typeof window.__KEZO_INJECT_STYLE__ === "function") {',
          "    window.__KEZO_INJECT_STYLE__(css);",
          "  } else {",
          '    const style = document.createElement("style");',
          "    style.textContent = css;",
          "    document.head.appendChild(style);",
          "  }",
          "});",
          "",
        ].join("\n");
      }
      return ['window.addEventListener("DOMContentLoaded", (_event) => {', text, "});", ""].join("\n");
    })
    .join("\n");
}

// ---------------------------------------------------------------------------
// Icons

// Services that find a site's icon by its domain; a keyed one is used only
// when the environment gives its key.
const ICON_SERVICES = [
  {
    id: "logo.dev",
    keyEnv: "KEZO_LOGO_DEV_KEY",
    url: (domain, key) => `https://img.logo.dev/${domain}?token=${encodeURIComponent(key)}&size=512&format=png`,
  },
  {
    id: "brandfetch",
    keyEnv: "KEZO_BRANDFETCH_KEY",
    url: (domain, key) => `https://cdn.brandfetch.io/${domain}/w/512/h/512?c=${encodeURIComponent(key)}`,
  },
  { id: "google", keyEnv: null, url: (domain) => `https://www.google.com/s2/favicons?domain=${domain}&sz=256` },
];

// The key table: only what the environment holds.
export function apiKeys(env) {
  const keys = {};
  for (const service of ICON_SERVICES) {
    const key = service.keyEnv ? env[service.keyEnv]?.trim() : "";
    if (key) keys[service.id] = key;
  }
  return keys;
}

const ICON_TYPES = { linux: ".png", darwin: ".icns", win32: ".ico" };
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const isPng = (bytes) => bytes.length > 8 && bytes.subarray(0, 8).equals(PNG_SIGNATURE);

// The icon sources to try for a site without a given icon, in order.
export function iconCandidates(siteUrl, keys, random = Math.random) {
  const { hostname, origin } = new URL(siteUrl);
  const keyed = ICON_SERVICES.filter((service) => service.keyEnv && keys[service.id]);
  for (let index = keyed.length - 1; index > 0; index--) {
    const other = Math.floor(random() * (index + 1));
    [keyed[index], keyed[other]] = [keyed[other], keyed[index]];
  }
  const open = ICON_SERVICES.filter((service) => !service.keyEnv);
  return [
    ...[...keyed, ...open].map((service) => ({ source: service.id, url: service.url(hostname, keys[service.id]) })),
    { source: "the site's /favicon.ico", url: `${origin}/favicon.ico` },
  ];
}

async function fetchBytes(run, url) {
  const signal = AbortSignal.any([run.abort.signal, AbortSignal.timeout(15_000)]);
  const response = await run.deps.fetch(url, { signal, redirect: "follow" });
  if (!response.ok) throw new Error(`HTTP status ${response.status}`);
  return Buffer.from(await response.arrayBuffer());
}

// Puts the application's icon into the generated folder and returns its
// path relative to the workspace.
async function prepareIcon(run, workspace) {
  const { options: o, platform } = run.app;
  const wanted = ICON_TYPES[platform] ?? ".png";
  const target = path.join(workspace, GENERATED, "png", `${packageForm(run.app.name) || "app"}${wanted}`);
  const keep = (bytes) => {
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, bytes);
    return path.relative(workspace, target).split(path.sep).join("/");
  };

  if (o.icon && /^https?:\/\//i.test(o.icon)) {
    let bytes;
    try {
      bytes = await fetchBytes(run, o.icon);
    } catch (error) {
      run.throwIfCancelled();
      throw new KezoError("NETWORK", `Could not download the icon ${o.icon}: ${error.message}`, "Check the address or pass an icon file.");
    }
    if (platform === "linux" && !isPng(bytes)) {
      run.warn(`The icon ${o.icon} is not a PNG image; the default icon is used instead.`);
      return run.defaultIcon;
    }
    return keep(bytes);
  }
  if (o.icon) {
    const file = path.resolve(run.deps.cwd, expandHome(o.icon, run.deps.homedir));
    if (path.extname(file).toLowerCase() !== wanted) {
      run.warn(`The icon must be a ${wanted} file on this system; the default icon is used instead.`);
      return run.defaultIcon;
    }
    try {
      return keep(fs.readFileSync(file));
    } catch (error) {
      throw invalid(`Cannot read the icon ${o.icon}: ${error.message}`);
    }
  }
  if (run.app.address.kind !== "url" || platform !== "linux") return run.defaultIcon;
  const API_KEYS = apiKeys(run.deps.env);
  for (const candidate of iconCandidates(run.app.address.text, API_KEYS, run.deps.random)) {
    try {
      const bytes = await fetchBytes(run, candidate.url);
      if (isPng(bytes)) return keep(bytes);
    } catch {
      // The address may carry an access key: name only the source.
      run.throwIfCancelled();
    }
    run.debug(`No usable icon from ${candidate.source}.`);
  }
  run.log("No icon found for the site; using the default icon.");
  return run.defaultIcon;
}

// ---------------------------------------------------------------------------
// Child processes

function findExecutable(name, env) {
  for (const folder of (env.PATH ?? "").split(path.delimiter)) {
    if (!folder) continue;
    const candidate = path.join(folder, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      if (fs.statSync(candidate).isFile()) return candidate;
    } catch {
      // not here
    }
  }
  return null;
}

function groupAlive(run, pgid) {
  try {
    run.deps.kill(-pgid, 0);
    return true;
  } catch (error) {
    return error.code === "EPERM";
  }
}

function signalGroup(run, pgid, signal) {
  try {
    run.deps.kill(-pgid, signal);
  } catch {
    // already gone
  }
}

// TERM to the whole process group, KILL after 250 ms, and true once nothing
// of it is left (given up after 5 s).
async function stopGroup(run, tool) {
  signalGroup(run, tool.pgid, "SIGTERM");
  await run.delay(KILL_AFTER_MS);
  if (groupAlive(run, tool.pgid)) signalGroup(run, tool.pgid, "SIGKILL");
  const closed = await new Promise((resolve) => {
    const timer = run.deps.timers.setTimeout(() => resolve(false), STOP_GIVE_UP_MS);
    tool.closed.then(() => {
      run.deps.timers.clearTimeout(timer);
      resolve(true);
    });
  });
  return closed && !groupAlive(run, tool.pgid);
}

// Runs a tool with an argument list (never through a shell), in a process
// group of its own so that cancelling reaches everything it started.
function runTool(run, command, args, { cwd, env = run.deps.env, timeoutMs = TOOL_TIMEOUT_MS, stdoutFile = null } = {}) {
  run.throwIfCancelled();
  run.debug(`Running ${command} ${args.join(" ")}`);
  return new Promise((resolve, reject) => {
    const stdoutFd = stdoutFile ? fs.openSync(stdoutFile, "w") : null;
    let child;
    try {
      child = run.deps.spawn(command, args, {
        cwd,
        env,
        detached: true,
        stdio: ["ignore", stdoutFd ?? "pipe", "pipe"],
      });
    } finally {
      if (stdoutFd !== null) fs.closeSync(stdoutFd);
    }
    let markClosed;
    const tool = { pgid: child.pid, closed: new Promise((done) => (markClosed = done)) };
    let timedOut = false;
    const timer = run.deps.timers.setTimeout(() => {
      timedOut = true;
      run.stopping = stopGroup(run, tool);
    }, timeoutMs);
    child.stdout?.on("data", (chunk) => run.toolOutput(chunk));
    child.stderr?.on("data", (chunk) => run.toolOutput(chunk));
    if (child.pid) run.tool = tool;
    child.on("error", (error) => {
      run.deps.timers.clearTimeout(timer);
      run.tool = null;
      markClosed();
      reject(error.code === "ENOENT" ? new Error(`${command} is not installed.`) : error);
    });
    child.on("close", (code, signal) => {
      run.deps.timers.clearTimeout(timer);
      if (run.tool === tool) run.tool = null;
      markClosed();
      if (run.cancelled) return reject(run.cancelError());
      if (timedOut) return reject(new Error(`${command} did not finish within ${timeoutMs / 1000} s.`));
      if (code === 0) return resolve();
      reject(new Error(`${command} ${args[0] ?? ""} failed (${signal ? `signal ${signal}` : `exit status ${code}`}).`));
    });
  });
}

// ---------------------------------------------------------------------------
// Workspace, preparation and lock

const TOOLCHAIN = ["cmake", "cpack", "pkg-config"];
const COMPILERS = ["c++", "g++", "clang++"];
const DEBIAN_TOOLCHAIN = [
  "build-essential", "cmake", "ninja-build", "pkg-config", "libgtk-3-dev", "libwebkit2gtk-4.1-dev",
  "libsoup-3.0-dev", "libbrotli-dev", "nlohmann-json3-dev", "libpng-dev", "dpkg-dev", "file",
];

const isOn = (value) => ["1", "true", "yes", "on"].includes(String(value ?? "").trim().toLowerCase());

function missingTools(env) {
  const missing = TOOLCHAIN.filter((tool) => !findExecutable(tool, env));
  if (!COMPILERS.some((tool) => findExecutable(tool, env))) missing.push("a C++ compiler (c++)");
  return missing;
}

// Shell source folder entries that are build output, generated or replaced.
function copiedFromRoot(name) {
  return ![".git", "build", "node_modules", GENERATED, PAGE_FOLDER, PAGE_BACKUP].includes(name) && !name.startsWith("build-");
}

function dependenciesReady(folder) {
  return fs.existsSync(path.join(folder, "node_modules", ".package-lock.json"));
}

function enterWorkspace(run) {
  const { root, script, tmpdir } = run.deps;
  const workspace = fs.mkdtempSync(path.join(tmpdir, "kezo-build-"));
  run.workspace = workspace;
  for (const name of fs.readdirSync(root)) {
    if (copiedFromRoot(name)) fs.cpSync(path.join(root, name), path.join(workspace, name), { recursive: true });
  }
  fs.mkdirSync(path.join(workspace, PAGE_FOLDER));
  fs.copyFileSync(script, path.join(workspace, PAGE_FOLDER, "cli.js"));
  if (dependenciesReady(root)) fs.symlinkSync(path.join(root, "node_modules"), path.join(workspace, "node_modules"));
  return workspace;
}

async function prepare(run, workspace) {
  const env = run.deps.env;
  let missing = missingTools(env);
  if (missing.length && run.interactive) {
    const answer = await run.deps.prompt(`The build tools are missing (${missing.join(", ")}). Install them with apt-get now? (y/N)`, "N");
    if (/^y(es)?$/i.test(answer.trim())) {
      const root = run.deps.getuid?.() === 0;
      await runTool(run, root ? "apt-get" : "sudo", [...(root ? [] : ["apt-get"]), "install", "-y", ...DEBIAN_TOOLCHAIN], { cwd: workspace });
      missing = missingTools(env);
    }
  }
  if (missing.length) {
    throw new KezoError(
      "ENV_MISSING",
      `The build toolchain is not installed: missing ${missing.join(", ")}.`,
      `On Debian or Ubuntu: sudo apt-get install ${DEBIAN_TOOLCHAIN.join(" ")}`,
    );
  }
  if (dependenciesReady(workspace)) return;
  const args = ["ci", "--no-audit", "--no-fund"];
  if (isOn(env.KEZO_USE_CN_MIRROR)) args.push(`--registry=${CN_NPM_REGISTRY}`);
  const timeoutMs = run.platform === "win32" ? NPM_TIMEOUT_WINDOWS_MS : NPM_TIMEOUT_MS;
  run.log("Installing the builder's dependencies...");
  await runTool(run, "npm", args, { cwd: workspace, timeoutMs });
}

function processAlive(run, pid) {
  try {
    run.deps.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === "EPERM";
  }
}

function readLockHolder(file) {
  try {
    const pid = Number.parseInt(fs.readFileSync(file, "utf8").trim(), 10);
    return Number.isInteger(pid) && pid > 0 ? pid : undefined;
  } catch (error) {
    return error.code === "ENOENT" ? null : undefined;
  }
}

// Takes the shared build output's lock: waits for a live holder in 200 ms
// steps for at most 900 s, and fails at once on a dead holder's lock.
async function acquireLock(run, folder) {
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, LOCK_FILE);
  const { now } = run.deps.timers;
  const deadline = now() + LOCK_LIMIT_MS;
  let told = false;
  for (;;) {
    run.throwIfCancelled();
    try {
      fs.writeFileSync(file, `${run.deps.pid}\n`, { flag: "wx" });
      run.lock = file;
      return;
    } catch (error) {
      if (error.code !== "EEXIST") throw error;
    }
    const holder = readLockHolder(file);
    if (holder === null) continue;
    if (holder !== undefined && !processAlive(run, holder)) {
      throw new KezoError(
        "BUILD_FAILED",
        "A previous Kezo process left a compilation cache lock.",
        `No process ${holder} is running any more: remove ${file} and try again.`,
      );
    }
    if (!told) {
      run.log("Another Kezo build is still using the compilation cache.");
      told = true;
    }
    if (now() >= deadline) {
      throw new KezoError("BUILD_FAILED", "Another Kezo build is still using the compilation cache.", `Waited ${LOCK_LIMIT_MS / 1000} s for ${file}.`);
    }
    await run.delay(LOCK_STEP_MS);
  }
}

function releaseLock(run) {
  if (!run.lock) return;
  if (readLockHolder(run.lock) === run.deps.pid) fs.rmSync(run.lock, { force: true });
  run.lock = null;
}

// ---------------------------------------------------------------------------
// Native build

const FORMAT_NAMES = { deb: "deb", rpm: "rpm", appimage: "AppImage", zst: "zst", app: "app", dmg: "dmg", msi: "msi", nsis: "nsis" };
const PACMAN_ARCH = { x64: "x86_64", arm64: "aarch64" };
const DEB_ARCH = { x64: "amd64", arm64: "arm64" };

function sizeOf(file) {
  try {
    const stat = fs.statSync(file);
    if (!stat.isDirectory()) return stat.size;
    return fs.readdirSync(file).reduce((sum, name) => sum + sizeOf(path.join(file, name)), 0);
  } catch {
    return 0;
  }
}

function writeGenerated(run, workspace) {
  const generated = path.join(workspace, GENERATED);
  fs.mkdirSync(generated, { recursive: true });
  const read = (name) => JSON.parse(fs.readFileSync(path.join(workspace, name), "utf8"));
  const app = run.app;
  fs.writeFileSync(path.join(generated, "kezo.json"), `${JSON.stringify(kezoConfig(read("kezo.json"), app), null, 2)}\n`);
  fs.writeFileSync(path.join(generated, "vessa.json"), `${JSON.stringify(appConfig(read("vessa.json"), app), null, 2)}\n`);
  fs.writeFileSync(path.join(generated, desktopFileName(app.name)), desktopEntry({ ...app, title: app.options.title }));
  const files = app.inject.map((file) => ({ file, text: fs.readFileSync(file, "utf8") }));
  fs.writeFileSync(path.join(generated, "custom.js"), injectedScript(files));
}

function copyPages(run, workspace) {
  const { address, options } = run.app;
  if (address.kind !== "path") return;
  const pages = path.join(workspace, PAGE_FOLDER);
  const from = fs.statSync(address.path).isDirectory() || !options.useLocalFile ? address.path : path.dirname(address.path);
  if (fs.statSync(from).isDirectory()) {
    for (const name of fs.readdirSync(from)) {
      if (name === "cli.js") {
        run.warn("The page folder's own cli.js is replaced by the builder's script.");
        continue;
      }
      fs.cpSync(path.join(from, name), path.join(pages, name), { recursive: true, dereference: true });
    }
  } else {
    fs.copyFileSync(from, path.join(pages, path.basename(from)));
  }
}

async function compile(run, workspace, buildDir) {
  const env = { ...run.deps.env };
  // -O2 as in the shell's own builds: GCC 12 reports false overlaps in
  // std::string at -O3, and warnings are errors.
  const type = run.app.options.debug
    ? ["-DCMAKE_BUILD_TYPE=Debug"]
    : ["-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG", "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"];
  const args = ["-S", workspace, "-B", buildDir, ...type, "-DKEZO_BUILD_TESTS=OFF", "-DKEZO_WITH_GAME=OFF"];
  if (findExecutable("ninja", env)) args.push("-G", "Ninja");
  // Each workspace is a new source folder, so its CMake build folder is new
  // too; compiled objects are shared through the compiler cache instead.
  if (findExecutable("ccache", env)) {
    args.push("-DCMAKE_C_COMPILER_LAUNCHER=ccache", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache");
    Object.assign(env, { CCACHE_DIR: path.join(run.sharedOutput, "ccache"), CCACHE_BASEDIR: workspace, CCACHE_NOHASHDIR: "true" });
  }
  run.log("Compiling the application...");
  await runTool(run, "cmake", args, { cwd: workspace, env });
  await runTool(run, "cmake", ["--build", buildDir], { cwd: workspace, env });
  return path.join(buildDir, run.app.executable);
}

async function cpack(run, buildDir, generator, extension) {
  const out = path.join(buildDir, "packages", generator.toLowerCase());
  fs.rmSync(out, { recursive: true, force: true });
  await runTool(run, "cpack", ["-G", generator, "--config", path.join(buildDir, "CPackConfig.cmake"), "-B", out], { cwd: buildDir });
  const found = fs.readdirSync(out).find((name) => name.endsWith(extension));
  if (!found) throw new Error(`cpack made no ${extension} package.`);
  return path.join(out, found);
}

async function appImage(run, workspace, buildDir) {
  const tool = findExecutable("appimagetool", run.deps.env);
  if (!tool) {
    throw new Error("AppImage needs appimagetool and its runtime, which this system does not provide; build deb or rpm instead.");
  }
  const appDir = path.join(buildDir, "AppDir");
  fs.rmSync(appDir, { recursive: true, force: true });
  await runTool(run, "cmake", ["--install", buildDir, "--prefix", path.join(appDir, "usr")], { cwd: buildDir });
  const { executable, name } = run.app;
  fs.symlinkSync(`usr/bin/${executable}`, path.join(appDir, "AppRun"));
  fs.copyFileSync(path.join(workspace, GENERATED, desktopFileName(name)), path.join(appDir, `${executable}.desktop`));
  fs.copyFileSync(path.join(workspace, run.app.icon), path.join(appDir, `${executable}.png`));
  const out = path.join(buildDir, `${name}.AppImage`);
  try {
    await runTool(run, tool, [appDir, out], { cwd: buildDir });
  } catch (error) {
    run.throwIfCancelled();
    run.warn(`AppImage build failed (${error.message}); retrying once with NO_STRIP=1.`);
    await runTool(run, tool, [appDir, out], { cwd: buildDir, env: { ...run.deps.env, NO_STRIP: "1" } });
  }
  return out;
}

async function zstPackage(run, buildDir, debFile) {
  const deb = debFile ?? (await cpack(run, buildDir, "DEB", ".deb"));
  const payload = path.join(buildDir, "packages", "payload.tar");
  await runTool(run, "dpkg-deb", ["--fsys-tarfile", deb], { cwd: buildDir, stdoutFile: payload });
  const arch = PACMAN_ARCH[run.arch] ?? run.arch;
  const out = path.join(buildDir, "packages", `${run.app.name}-${run.app.options.appVersion}-1-${arch}.pkg.tar.zst`);
  await runTool(run, "zstd", ["-q", "-f", payload, "-o", out], { cwd: buildDir });
  return out;
}

function deliver(run, file, targetName, format) {
  const target = path.resolve(run.deps.cwd, targetName);
  // Never clear a folder of the user's (the page folder may bear the name).
  if (fs.statSync(target, { throwIfNoEntry: false })?.isDirectory()) {
    throw new Error(`${target} is a folder; move it away to receive the ${format} output.`);
  }
  fs.copyFileSync(file, target);
  run.outputs.push({ path: target, sizeBytes: sizeOf(target), format });
  run.log(`Built ${target}`);
}

async function buildLinux(run, workspace) {
  const buildDir = path.join(workspace, "build");
  const { name, formats, options } = run.app;
  const program = await compile(run, workspace, buildDir);
  if (!options.bundle) {
    deliver(run, program, name, "binary");
    return;
  }
  let deb = null;
  for (const format of formats) {
    try {
      if (format === "deb") {
        deb = await cpack(run, buildDir, "DEB", ".deb");
        deliver(run, deb, `${name}.deb`, "deb");
      } else if (format === "rpm") {
        deliver(run, await cpack(run, buildDir, "RPM", ".rpm"), `${name}.rpm`, "rpm");
      } else if (format === "appimage") {
        deliver(run, await appImage(run, workspace, buildDir), `${name}.AppImage`, "AppImage");
      } else if (format === "zst") {
        const zst = await zstPackage(run, buildDir, deb);
        deliver(run, zst, path.basename(zst), "zst");
      } else {
        throw new Error(`${FORMAT_NAMES[format] ?? format} packages are not made on Linux.`);
      }
    } catch (error) {
      run.throwIfCancelled();
      if (formats.length === 1) throw error;
      run.warn(`Skipping the ${FORMAT_NAMES[format] ?? format} package: ${error.message}`);
    }
  }
  if (!run.outputs.length) throw new KezoError("BUILD_FAILED", "No package could be built.");
  if (options.keepBinary) deliver(run, program, `${name}-binary`, "binary");
}

// ---------------------------------------------------------------------------
// Resolving a run

function checkDownloadDir(text) {
  if (!text || text === "~" || text.startsWith("~/") || path.isAbsolute(text)) return;
  throw invalid("Invalid download directory.", "Use an absolute path, ~ or ~/path.");
}

function resolveInject(run, list) {
  if (list.some((file) => !/\.(css|js)$/i.test(file))) {
    run.warn("The injected file must be in either CSS or JS format.");
    return [];
  }
  return list.map((file) => {
    const absolute = path.resolve(run.deps.cwd, expandHome(file, run.deps.homedir));
    if (!fs.existsSync(absolute)) throw invalid(`The injected file ${file} does not exist.`);
    return absolute;
  });
}

function resolveFormats(run, targets) {
  const formats = [...new Set(splitList(targets).map((target) => target.toLowerCase()))];
  if (!formats.length) throw invalid("No package format given in --targets.", HELP_HINT);
  const known = new Set(Object.keys(FORMAT_NAMES));
  const unknown = formats.filter((format) => !known.has(format));
  if (unknown.length) throw invalid(`Unknown package format: ${unknown.join(", ")}.`, `Use one of ${[...known].join(", ")}.`);
  return formats;
}

async function resolveApp(run, options, address, nameGiven) {
  const { platform } = run;
  let name = options.name || defaultName(address, platform, run.deps.publicSuffixList);
  if (!options.name && run.interactive) {
    name = (await run.deps.prompt("Enter your application name", name)).trim() || name;
  }
  if (!isValidName(name, platform)) {
    throw invalid(`The name "${name}" is not valid.`, `Use ${nameRuleText(platform)}.`);
  }
  run.name = name;
  // The version names package files, so it must not reach outside them.
  if (!/^[0-9][0-9A-Za-z.+~-]*$/.test(options.appVersion)) {
    throw invalid(`The app version ${options.appVersion} is not valid.`, "Begin with a digit, as in 1.2.3; letters, '.', '+', '~' and '-' may follow.");
  }
  let pageFile = null;
  if (address.kind === "path") {
    if (fs.statSync(address.path).isDirectory()) {
      if (!fs.existsSync(path.join(address.path, "index.html"))) {
        throw invalid(`The folder ${address.text} has no index.html at its root.`);
      }
    } else {
      pageFile = path.basename(address.path);
    }
  }
  if (platform !== "linux" && options.bundle === false) {
    run.warn("--no-bundle applies to Linux only; packaging as usual.");
    options.bundle = true;
  }
  return {
    name,
    options,
    platform,
    address,
    pageFile,
    identifier: identifierFor({ identifier: options.identifier, address: address.text, name, nameGiven }),
    executable: executableName(name, platform),
    formats: resolveFormats(run, options.targets),
    inject: resolveInject(run, options.inject),
  };
}

function restoreBackup(run) {
  const backup = path.join(run.deps.root, PAGE_BACKUP);
  if (!fs.existsSync(backup)) return;
  const pages = path.join(run.deps.root, PAGE_FOLDER);
  fs.rmSync(pages, { recursive: true, force: true });
  fs.renameSync(backup, pages);
  run.warn("Restored the builder's page folder left over from an interrupted run.");
}

function newerThan(a, b) {
  const parts = (text) => text.split("-")[0].split(".").map((part) => Number.parseInt(part, 10) || 0);
  const [x, y] = [parts(a), parts(b)];
  for (let index = 0; index < 3; index++) {
    if ((x[index] ?? 0) !== (y[index] ?? 0)) return (x[index] ?? 0) > (y[index] ?? 0);
  }
  return false;
}

// A notice when the registry has a newer builder; asked at most once a minute.
async function checkForUpdate(run) {
  const env = run.deps.env;
  const registry = env.npm_config_registry || env.NPM_CONFIG_REGISTRY || (isOn(env.KEZO_USE_CN_MIRROR) ? CN_NPM_REGISTRY : "");
  if (!registry) return;
  const stamp = path.join(env.XDG_CACHE_HOME || path.join(run.deps.homedir, ".cache"), "kezo", "last-version-check");
  const now = run.deps.timers.now();
  try {
    const last = Number(fs.readFileSync(stamp, "utf8"));
    if (now - last < VERSION_CHECK_EVERY_MS && now >= last) return;
  } catch {
    // never checked
  }
  try {
    fs.mkdirSync(path.dirname(stamp), { recursive: true });
    fs.writeFileSync(stamp, String(now));
    const response = await run.deps.fetch(`${registry.replace(/\/+$/, "")}/kezo-cli/latest`, {
      signal: AbortSignal.any([run.abort.signal, AbortSignal.timeout(3_000)]),
    });
    const latest = response.ok ? (await response.json())?.version : null;
    if (typeof latest === "string" && newerThan(latest, VERSION)) {
      run.log(`kezo-cli ${latest} is available (this is ${VERSION}): npm install -g kezo-cli`);
    }
  } catch {
    // The notice is a courtesy: no answer, no notice.
  }
}

// ---------------------------------------------------------------------------
// The run

function promptOnTerminal(question, fallback) {
  return new Promise((resolve) => {
    const lines = readline.createInterface({ input: process.stdin, output: process.stdout });
    // A closed input answers with the default rather than waiting forever;
    // Ctrl+C reaches the readline only, so it is handed on to the process.
    lines.on("close", () => resolve(fallback));
    lines.on("SIGINT", () => {
      lines.close();
      process.kill(process.pid, "SIGINT");
    });
    lines.question(`${question} (${fallback}): `, (answer) => {
      resolve(answer || fallback);
      lines.close();
    });
  });
}

function defaultDeps() {
  return {
    platform: process.platform,
    arch: process.arch,
    env: process.env,
    cwd: process.cwd(),
    homedir: os.homedir(),
    tmpdir: os.tmpdir(),
    pid: process.pid,
    getuid: process.getuid?.bind(process),
    root: path.resolve(path.dirname(fileURLToPath(import.meta.url)), ".."),
    script: fileURLToPath(import.meta.url),
    stdout: process.stdout,
    stderr: process.stderr,
    terminal: Boolean(process.stdin.isTTY && process.stdout.isTTY),
    fetch: (...args) => globalThis.fetch(...args),
    spawn,
    kill: (pid, signal) => process.kill(pid, signal),
    timers: { setTimeout, clearTimeout, now: Date.now },
    signals: process,
    random: Math.random,
    prompt: promptOnTerminal,
    osRelease: () => {
      try {
        return fs.readFileSync("/etc/os-release", "utf8");
      } catch {
        return "";
      }
    },
    publicSuffixList: PUBLIC_SUFFIX_LIST,
  };
}

function createRun(deps, machine) {
  const colour = !machine && Boolean(deps.stderr.isTTY) && !deps.env.NO_COLOR;
  const paint = (code, text) => (colour ? `\x1b[${code}m${text}\x1b[0m` : text);
  const info = machine ? deps.stderr : deps.stdout;
  const run = {
    deps,
    machine,
    platform: deps.platform,
    arch: deps.arch,
    interactive: false,
    warnings: [],
    outputs: [],
    name: null,
    app: null,
    workspace: null,
    lock: null,
    tool: null,
    stopping: null,
    cancelled: null,
    abort: new AbortController(),
    debugOn: false,
    log: (text) => info.write(`${text}\n`),
    debug: (text) => run.debugOn && deps.stderr.write(`${text}\n`),
    warn: (text) => {
      run.warnings.push(text);
      deps.stderr.write(`${paint(33, `Warning: ${text}`)}\n`);
    },
    error: (error) => {
      deps.stderr.write(`${paint(31, error.message)}\n`);
      if (error.hint) deps.stderr.write(`${error.hint}\n`);
    },
    toolOutput: (chunk) => deps.stderr.write(chunk),
    delay: (ms) => new Promise((resolve) => deps.timers.setTimeout(resolve, ms)),
    cancelError: () => new KezoError("BUILD_FAILED", `Build cancelled (${run.cancelled}).`),
    throwIfCancelled: () => {
      if (run.cancelled) throw run.cancelError();
    },
  };
  return run;
}

function installCancellation(run) {
  const onSignal = (signal) => {
    if (run.cancelled) return;
    run.cancelled = signal;
    run.abort.abort();
    if (run.tool) run.stopping = stopGroup(run, run.tool);
  };
  const handlers = ["SIGINT", "SIGTERM"].map((signal) => [signal, () => onSignal(signal)]);
  for (const [signal, handler] of handlers) run.deps.signals.on(signal, handler);
  return () => {
    for (const [signal, handler] of handlers) run.deps.signals.off(signal, handler);
  };
}

function failureOf(error, phase) {
  if (error instanceof KezoError) return error;
  if (error instanceof Error) return new KezoError(PHASE_CODES[phase] ?? "UNEXPECTED", error.message);
  return new KezoError("UNEXPECTED", `Unexpected error: ${String(error)}`);
}

// Steps 1 to 12; returns the exit status.
async function build(run, parsed) {
  const { deps } = run;
  const options = { ...defaultOptions(run.platform, deps.osRelease()), ...parsed.options };
  const given = new Set(parsed.given);
  const home = deps.homedir;
  let address = parsed.address === null ? null : resolveAddress(parsed.address, { cwd: deps.cwd, home });

  run.interactive = !run.machine && deps.terminal && !deps.env.CI && !deps.env.GITHUB_ACTIONS;
  restoreBackup(run);
  if (!run.machine) await checkForUpdate(run);

  if (parsed.config) {
    const file = readConfigFile(path.resolve(deps.cwd, expandHome(parsed.config, home)));
    for (const [field, value] of Object.entries(file.options)) {
      if (!given.has(field)) {
        options[field] = value;
        given.add(field);
      }
    }
    if (!address && file.url !== null) {
      try {
        address = resolveAddress(file.url, { cwd: deps.cwd, home });
      } catch (error) {
        throw invalid(`Invalid "url" in the config file: ${error.message}`);
      }
    }
  }
  run.debugOn = options.debug;
  checkDownloadDir(options.downloadDir);
  if (!address) {
    if (run.machine) throw invalid("No URL or local path to package.", "Pass a web address, a page file or a page folder.");
    deps.stdout.write(helpText());
    return 0;
  }

  run.stopListening = installCancellation(run);
  const workspace = enterWorkspace(run);
  run.app = await resolveApp(run, options, address, given.has("name"));
  run.defaultIcon = JSON.parse(fs.readFileSync(path.join(workspace, "vessa.json"), "utf8")).bundle?.icon?.[0] ?? "";
  run.app.icon = await prepareIcon(run, workspace);
  run.throwIfCancelled();

  run.phase = "prepare";
  await prepare(run, workspace);

  run.phase = "build";
  run.sharedOutput = path.join(deps.root, "build", "kezo-cli");
  await acquireLock(run, run.sharedOutput);
  copyPages(run, workspace);
  writeGenerated(run, workspace);
  if (run.platform !== "linux") {
    throw new KezoError("BUILD_FAILED", `This shell builds Linux packages only, not for ${run.platform}.`);
  }
  await buildLinux(run, workspace);
  return 0;
}

async function leave(run) {
  const confirmed = run.stopping ? await run.stopping : true;
  if (!confirmed) {
    run.warn(`The build's processes were not confirmed stopped; ${run.workspace ?? "the workspace"} is left in place.`);
    return;
  }
  releaseLock(run);
  if (run.workspace) fs.rmSync(run.workspace, { recursive: true, force: true });
}

function printResult(run, failure) {
  const result = {
    ok: !failure,
    name: run.name ?? null,
    platform: run.platform,
    arch: failure ? null : run.arch,
    outputs: failure ? [] : run.outputs,
    warnings: run.warnings,
    error: failure ? { code: failure.code, message: failure.message, hint: failure.hint ?? null } : null,
  };
  run.deps.stdout.write(`${JSON.stringify(result)}\n`);
}

// The builder's entry. `overrides` replace the real platform, streams,
// network, child processes, timers and signals (for tests).
export async function main(argv, overrides = {}) {
  const deps = { ...defaultDeps(), ...overrides };
  const machine = argv.includes("--json");
  const run = createRun(deps, machine);
  run.phase = "input";
  let status;
  let failure = null;
  try {
    const parsed = parseCommandLine(argv);
    if (parsed.help) {
      deps.stdout.write(helpText());
      return 0;
    }
    if (parsed.version) {
      deps.stdout.write(`${VERSION}\n`);
      return 0;
    }
    status = await build(run, parsed);
  } catch (error) {
    failure = failureOf(run.cancelled ? run.cancelError() : error, run.phase);
    status = ERROR_EXIT_CODES[failure.code] ?? 1;
  } finally {
    await leave(run);
    run.stopListening?.();
  }
  if (failure && !machine) run.error(failure);
  if (machine) printResult(run, failure);
  return status;
}

function startedDirectly() {
  try {
    return import.meta.url === pathToFileURL(fs.realpathSync(process.argv[1])).href;
  } catch {
    return false;
  }
}

if (process.argv[1] && startedDirectly()) {
  process.exitCode = await main(process.argv.slice(2));
}
