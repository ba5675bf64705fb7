// Runs the stored builder in-process against a small builder root of its
// own, fake build tools first on PATH, captured streams and, where a test
// asks, timers it steps by hand.
import { EventEmitter } from "node:events";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const cliPath = path.join(repo, "dist", "cli.js");
export const cli = await import(cliPath);

export function scratch(t) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kezo-cli-test-"));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  return folder;
}

// A builder root: the real templates and icon, a stand-in build script and
// installed dependencies.
export function builderRoot(folder) {
  const root = path.join(folder, "root");
  fs.mkdirSync(path.join(root, "png"), { recursive: true });
  for (const name of ["kezo.json", "vessa.json", "package.json", "package-lock.json"]) {
    fs.copyFileSync(path.join(repo, name), path.join(root, name));
  }
  fs.copyFileSync(path.join(repo, "png", "ombel-hollen_512.png"), path.join(root, "png", "ombel-hollen_512.png"));
  fs.writeFileSync(path.join(root, "CMakeLists.txt"), "# stand-in\n");
  fs.mkdirSync(path.join(root, "dist"));
  fs.writeFileSync(path.join(root, "dist", "index.html"), "<p>the builder's own page</p>");
  fs.mkdirSync(path.join(root, "build", "old-output"), { recursive: true });
  fs.mkdirSync(path.join(root, "node_modules"));
  fs.writeFileSync(path.join(root, "node_modules", ".package-lock.json"), "{}");
  return root;
}

const FAKE_TOOL = `#!${process.execPath}
// One stand-in for every build tool; it acts on its own name.
const fs = require("node:fs");
const path = require("node:path");
const tool = path.basename(process.argv[1]);
const args = process.argv.slice(2);
const env = process.env;
if (env.FAKE_LOG) fs.appendFileSync(env.FAKE_LOG, JSON.stringify({ tool, args, noStrip: env.NO_STRIP ?? null }) + "\\n");
const arg = (name) => args[args.indexOf(name) + 1];
const mode = (env.FAKE_MODE ?? "").split(",");
if (tool === "cmake" && args.includes("-S")) {
  if (mode.includes("configure-fails")) process.exit(1);
  fs.mkdirSync(arg("-B"), { recursive: true });
  if (env.FAKE_CAPTURE) {
    fs.cpSync(path.join(arg("-S"), ".kezo"), path.join(env.FAKE_CAPTURE, ".kezo"), { recursive: true });
    fs.cpSync(path.join(arg("-S"), "dist"), path.join(env.FAKE_CAPTURE, "dist"), { recursive: true });
  }
} else if (tool === "cmake" && args[0] === "--build") {
  if (mode.includes("build-hangs")) {
    process.on("SIGTERM", () => {});
    process.stdout.write("ready\\n");
    setInterval(() => {}, 1000);
    return;
  }
  const vessa = JSON.parse(fs.readFileSync(path.join(args[1], "..", ".kezo", "vessa.json"), "utf8"));
  fs.writeFileSync(path.join(args[1], vessa.mainBinaryName), "program");
} else if (tool === "cmake" && args[0] === "--install") {
  fs.mkdirSync(path.join(arg("--prefix"), "bin"), { recursive: true });
} else if (tool === "cpack") {
  if (mode.includes("cpack-" + arg("-G") + "-fails")) process.exit(2);
  fs.mkdirSync(arg("-B"), { recursive: true });
  const extension = arg("-G") === "DEB" ? ".deb" : ".rpm";
  fs.writeFileSync(path.join(arg("-B"), "app_1.0.0_amd64" + extension), "package " + arg("-G"));
} else if (tool === "appimagetool") {
  if (mode.includes("appimage-needs-no-strip") && env.NO_STRIP !== "1") process.exit(1);
  fs.writeFileSync(args[1], "appimage");
} else if (tool === "dpkg-deb") {
  process.stdout.write("payload of " + fs.readFileSync(args[1], "utf8"));
} else if (tool === "zstd") {
  fs.writeFileSync(arg("-o"), "zst:" + fs.readFileSync(args[args.indexOf("-o") - 1], "utf8"));
}
`;

export const TOOLCHAIN = ["cmake", "cpack", "pkg-config", "c++", "dpkg-deb", "zstd"];

// A folder of fake tools; `tools` names the ones to put there.
export function fakeBin(folder, tools = TOOLCHAIN) {
  const bin = path.join(folder, "bin");
  fs.mkdirSync(bin, { recursive: true });
  const script = path.join(folder, "fake-tool.js");
  fs.writeFileSync(script, FAKE_TOOL, { mode: 0o755 });
  for (const tool of tools) fs.symlinkSync(script, path.join(bin, tool));
  return bin;
}

export function capture() {
  const stream = new EventEmitter();
  stream.text = "";
  stream.isTTY = false;
  stream.write = (chunk) => {
    stream.text += String(chunk);
    stream.emit("text");
    return true;
  };
  stream.until = (needle) =>
    new Promise((resolve) => {
      const look = () => stream.text.includes(needle) && (stream.off("text", look), resolve());
      stream.on("text", look);
      look();
    });
  return stream;
}

// Timers that run only when the test fires them; `now` moves with them.
export function manualTimers() {
  let now = 0;
  const pending = new Set();
  const waiting = [];
  return {
    now: () => now,
    setTimeout(fn, ms) {
      const timer = { fn, ms };
      pending.add(timer);
      for (const wait of waiting.filter((w) => w.ms === ms)) {
        waiting.splice(waiting.indexOf(wait), 1);
        wait.resolve();
      }
      return timer;
    },
    clearTimeout(timer) {
      pending.delete(timer);
    },
    // Resolves once a timer of `ms` is pending.
    scheduled(ms) {
      if ([...pending].some((timer) => timer.ms === ms)) return Promise.resolve();
      return new Promise((resolve) => waiting.push({ ms, resolve }));
    },
    fire(ms, advance = ms) {
      now += advance;
      for (const timer of [...pending].filter((t) => t.ms === ms)) {
        pending.delete(timer);
        timer.fn();
      }
    },
  };
}

export function noNetwork() {
  return async (url) => {
    throw new Error(`no network in tests (${url})`);
  };
}

// Everything a run needs; `overrides` changes any of it.
export function setup(t, overrides = {}) {
  const folder = scratch(t);
  const root = builderRoot(folder);
  const out = path.join(folder, "out");
  const tmp = path.join(folder, "tmp");
  const home = path.join(folder, "home");
  const capturedConfig = path.join(folder, "captured");
  for (const dir of [out, tmp, home]) fs.mkdirSync(dir);
  const bin = fakeBin(folder, overrides.tools);
  const env = {
    PATH: bin,
    HOME: home,
    FAKE_CAPTURE: capturedConfig,
    FAKE_LOG: path.join(folder, "tools.log"),
    ...overrides.env,
  };
  const stdout = capture();
  const stderr = capture();
  const deps = {
    platform: "linux",
    arch: "x64",
    env,
    cwd: out,
    homedir: home,
    tmpdir: tmp,
    root,
    script: cliPath,
    stdout,
    stderr,
    terminal: false,
    fetch: noNetwork(),
    signals: new EventEmitter(),
    osRelease: () => 'ID=debian\nPRETTY_NAME="Debian GNU/Linux 12"\n',
    ...overrides.deps,
  };
  const toolCalls = () =>
    fs.existsSync(env.FAKE_LOG)
      ? fs.readFileSync(env.FAKE_LOG, "utf8").trim().split("\n").map((line) => JSON.parse(line))
      : [];
  const generated = (name) => fs.readFileSync(path.join(capturedConfig, ".kezo", name), "utf8");
  const result = () => {
    const lines = stdout.text.trim().split("\n");
    return JSON.parse(lines[lines.length - 1]);
  };
  const leftovers = () => fs.readdirSync(tmp).filter((name) => name.startsWith("kezo-build-"));
  const lockFile = path.join(root, "build", "kezo-cli", ".kezo-build.lock");
  return {
    folder, root, out, tmp, home, env, deps, stdout, stderr, toolCalls, generated, result, leftovers, lockFile,
    capturedPages: path.join(capturedConfig, "dist"),
    run: (argv) => cli.main(argv, deps),
  };
}
