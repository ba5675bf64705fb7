// Whole runs with fake build tools: packages, failures and their codes, the
// lock on the shared build output, cancellation, and what every run leaves.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { manualTimers, setup } from "./harness.mjs";

function pageFolder(t, where) {
  const pages = path.join(where, "site");
  fs.mkdirSync(pages);
  fs.writeFileSync(path.join(pages, "index.html"), "<h1>hello</h1>");
  return pages;
}

function assertLeftClean(s) {
  assert.deepEqual(s.leftovers(), [], "the workspace is removed");
  assert.equal(fs.existsSync(s.lockFile), false, "the lock is released");
}

function assertMachineOutput(s) {
  assert.equal(s.stdout.text.split("\n").filter(Boolean).length, 1, "one line on standard output");
  const result = s.result();
  assert.deepEqual(Object.keys(result), ["ok", "name", "platform", "arch", "outputs", "warnings", "error"]);
  return result;
}

test("a deb is built once and copied to the current folder as name.deb, reported with its path and size", async (t) => {
  const s = setup(t);
  const status = await s.run(["https://www.example.com/app", "--targets", "deb", "--json"]);
  const result = assertMachineOutput(s);
  assert.equal(status, 0, s.stderr.text);
  const deb = path.join(s.out, "example.deb");
  assert.deepEqual(result, {
    ok: true,
    name: "example",
    platform: "linux",
    arch: "x64",
    outputs: [{ path: deb, sizeBytes: fs.statSync(deb).size, format: "deb" }],
    warnings: [],
    error: null,
  });
  assert.equal(fs.readFileSync(deb, "utf8"), "package DEB");
  const calls = s.toolCalls().map(({ tool, args }) => [tool, args[0]]);
  assert.deepEqual(calls.filter(([tool]) => tool === "cmake").map(([, first]) => first), ["-S", "--build"]);
  assert.deepEqual(calls.filter(([tool]) => tool === "cpack").length, 1);
  assertLeftClean(s);
});

test("the workspace copies the shell source without its build output and holds only the builder's script as pages", async (t) => {
  const s = setup(t);
  let seen;
  const spawn = (await import("node:child_process")).spawn;
  s.deps.spawn = (command, args, options) => {
    if (args[0] === "-S") {
      const workspace = args[1];
      seen = {
        name: path.basename(workspace),
        entries: fs.readdirSync(workspace).sort(),
        pages: fs.readdirSync(path.join(workspace, "dist")),
        modules: fs.readlinkSync(path.join(workspace, "node_modules")),
        parent: path.dirname(workspace),
      };
    }
    return spawn(command, args, options);
  };
  assert.equal(await s.run(["example.com", "--targets", "deb", "--json"]), 0, s.stderr.text);
  assert.match(seen.name, /^kezo-build-.+/);
  assert.equal(seen.parent, s.tmp);
  assert.deepEqual(seen.entries, [
    ".kezo", "CMakeLists.txt", "dist", "kezo.json", "node_modules", "package-lock.json", "package.json", "png", "vessa.json",
  ]);
  assert.deepEqual(seen.pages, ["cli.js"]);
  assert.equal(seen.modules, path.join(s.root, "node_modules"));
});

test("a page folder's files and the builder's script are the staged pages", async (t) => {
  const s = setup(t);
  const pages = pageFolder(t, s.folder);
  fs.mkdirSync(path.join(pages, "img"));
  fs.writeFileSync(path.join(pages, "img", "a.png"), "png");
  assert.equal(await s.run([pages, "--targets", "deb", "--json"]), 0, s.stderr.text);
  assert.deepEqual(fs.readdirSync(s.capturedPages).sort(), ["cli.js", "img", "index.html"]);
  assert.equal(
    fs.readFileSync(path.join(s.capturedPages, "cli.js"), "utf8"),
    fs.readFileSync(s.deps.script, "utf8"),
  );
  assert.equal(s.result().name, "site");
});

test("among several formats a failing one is skipped with a warning; alone it fails with BUILD_FAILED and 3", async (t) => {
  const several = setup(t, { env: { FAKE_MODE: "cpack-RPM-fails" } });
  assert.equal(await several.run(["example.com", "--targets", "deb,rpm", "--json"]), 0, several.stderr.text);
  const result = several.result();
  assert.deepEqual(result.outputs.map((output) => output.format), ["deb"]);
  assert.equal(result.warnings.length, 1);
  assert.match(result.warnings[0], /rpm package: cpack -G failed \(exit status 2\)/);

  const alone = setup(t, { env: { FAKE_MODE: "cpack-RPM-fails" } });
  assert.equal(await alone.run(["example.com", "--targets", "rpm", "--json"]), 3);
  const failure = assertMachineOutput(alone);
  assert.equal(failure.ok, false);
  assert.equal(failure.error.code, "BUILD_FAILED");
  assert.equal(failure.arch, null);
  assert.deepEqual(failure.outputs, []);
  assertLeftClean(alone);
});

test("AppImage: retried once with NO_STRIP=1, and without its tool skipped among several or failing alone", async (t) => {
  const retried = setup(t, {
    tools: ["cmake", "cpack", "pkg-config", "c++", "appimagetool"],
    env: { FAKE_MODE: "appimage-needs-no-strip" },
  });
  assert.equal(await retried.run(["example.com", "--targets", "appimage", "--json"]), 0, retried.stderr.text);
  const runs = retried.toolCalls().filter((call) => call.tool === "appimagetool");
  assert.deepEqual(runs.map((call) => call.noStrip), [null, "1"]);
  assert.deepEqual(retried.result().outputs.map((o) => [path.basename(o.path), o.format]), [["example.AppImage", "AppImage"]]);

  const skipped = setup(t);
  assert.equal(await skipped.run(["example.com", "--json"]), 0, "the default deb,appimage on Debian");
  assert.deepEqual(skipped.result().outputs.map((o) => o.format), ["deb"]);
  assert.match(skipped.result().warnings[0], /AppImage package: AppImage needs appimagetool/);

  const alone = setup(t);
  assert.equal(await alone.run(["example.com", "--targets", "appimage"]), 3);
  assert.match(alone.stderr.text, /AppImage needs appimagetool and its runtime/);
});

test("zst is repacked from the deb payload into name-version-1-arch.pkg.tar.zst", async (t) => {
  const s = setup(t);
  assert.equal(await s.run(["example.com", "--targets", "zst", "--app-version", "2.1.0", "--json"]), 0, s.stderr.text);
  const [output] = s.result().outputs;
  assert.equal(output.path, path.join(s.out, "example-2.1.0-1-x86_64.pkg.tar.zst"));
  assert.equal(output.format, "zst");
  assert.equal(fs.readFileSync(output.path, "utf8"), "zst:payload of package DEB");
});

test("--no-bundle delivers the bare executable, --keep-binary adds it beside the package", async (t) => {
  const bare = setup(t);
  assert.equal(await bare.run(["example.com", "--no-bundle", "--json"]), 0, bare.stderr.text);
  assert.deepEqual(bare.result().outputs.map((o) => [path.basename(o.path), o.format]), [["example", "binary"]]);

  const both = setup(t);
  assert.equal(await both.run(["example.com", "--targets", "deb", "--keep-binary", "--json"]), 0);
  assert.deepEqual(both.result().outputs.map((o) => [path.basename(o.path), o.format]), [
    ["example.deb", "deb"],
    ["example-binary", "binary"],
  ]);
});

test("a folder in the way of an output is never replaced", async (t) => {
  const s = setup(t);
  fs.mkdirSync(path.join(s.out, "example"));
  fs.writeFileSync(path.join(s.out, "example", "keep.txt"), "mine");
  assert.equal(await s.run(["example.com", "--no-bundle", "--json"]), 3);
  assert.equal(fs.readFileSync(path.join(s.out, "example", "keep.txt"), "utf8"), "mine");
  assertLeftClean(s);
});

test("without a toolchain the run ends with ENV_MISSING and 4", async (t) => {
  const s = setup(t, { tools: ["cpack", "pkg-config"] });
  assert.equal(await s.run(["example.com", "--json"]), 4);
  const { error } = assertMachineOutput(s);
  assert.equal(error.code, "ENV_MISSING");
  assert.match(error.message, /missing cmake, a C\+\+ compiler/);
  assert.match(error.hint, /apt-get install/);
  assertLeftClean(s);
});

test("each failure code in the JSON result, with its exit status", async (t) => {
  const cases = [
    { argv: ["./nowhere"], code: "INVALID_INPUT", status: 2, message: /\.\/nowhere does not exist/ },
    { argv: ["example.com"], env: { FAKE_MODE: "configure-fails" }, code: "BUILD_FAILED", status: 3, message: /cmake -S failed/ },
    { argv: ["example.com", "--icon", "https://img.example.com/a.png"], code: "NETWORK", status: 3, message: /Could not download the icon/ },
    { argv: ["example.com"], tools: [], code: "ENV_MISSING", status: 4, message: /not installed/ },
    {
      argv: ["example.com"],
      deps: { osRelease: () => { throw "no release file"; } },
      code: "UNEXPECTED", status: 1, message: /^Unexpected error: no release file$/,
    },
  ];
  for (const c of cases) {
    const s = setup(t, { env: c.env, tools: c.tools, deps: c.deps });
    assert.equal(await s.run([...c.argv, "--json"]), c.status, c.code);
    const result = assertMachineOutput(s);
    assert.equal(result.ok, false);
    assert.equal(result.error.code, c.code);
    assert.match(result.error.message, c.message);
    assert.ok("hint" in result.error);
    assertLeftClean(s);
  }
});

test("with --json every log line goes to standard error; without it the error is shown with its hint", async (t) => {
  const s = setup(t);
  await s.run(["example.com", "--targets", "deb", "--json"]);
  assert.match(s.stderr.text, /Compiling the application/);
  assert.doesNotMatch(s.stdout.text, /Compiling/);

  const plain = setup(t);
  assert.equal(await plain.run(["example.com", "--targets", "deb", "--zoom", "20"]), 2);
  assert.equal(plain.stdout.text, "");
  assert.equal(
    plain.stderr.text,
    "option '--zoom <number>' argument '20' is invalid. Must be an integer from 50 to 200.\nRun kezo --help for the accepted options.\n",
  );
});

// A run that meets the lock of another live build (this test's own process)
// and has begun waiting for it.
async function meetHeldLock(t, argv) {
  const timers = manualTimers();
  const s = setup(t, { deps: { timers } });
  fs.mkdirSync(path.dirname(s.lockFile), { recursive: true });
  fs.writeFileSync(s.lockFile, `${process.pid}\n`);
  const running = s.run(argv);
  await timers.scheduled(200);
  return { s, timers, running };
}

test("a lock held by a live process is waited for in 200 ms steps, then taken", async (t) => {
  const { s, timers, running } = await meetHeldLock(t, ["example.com", "--targets", "deb", "--json"]);
  assert.match(s.stderr.text, /Another Kezo build is still using the compilation cache\./);
  timers.fire(200);
  await timers.scheduled(200);
  assert.equal(s.toolCalls().filter((call) => call.tool === "cmake").length, 0, "no build while the lock is held");
  fs.rmSync(s.lockFile);
  timers.fire(200);
  assert.equal(await running, 0, s.stderr.text);
  assertLeftClean(s);
});

test("a live lock that outlasts 900 s fails with BUILD_FAILED", async (t) => {
  const { s, timers, running } = await meetHeldLock(t, ["example.com", "--json"]);
  timers.fire(200, 900_000);
  assert.equal(await running, 3);
  assert.equal(s.result().error.message, "Another Kezo build is still using the compilation cache.");
  assert.equal(fs.readFileSync(s.lockFile, "utf8"), `${process.pid}\n`, "another's lock is left alone");
  assert.deepEqual(s.leftovers(), []);
});

test("a lock left by a process that no longer exists fails at once", async (t) => {
  const s = setup(t);
  fs.mkdirSync(path.dirname(s.lockFile), { recursive: true });
  // Above the kernel's largest process id, so no process can have it.
  fs.writeFileSync(s.lockFile, "4194305\n");
  assert.equal(await s.run(["example.com", "--json"]), 3);
  const { error } = s.result();
  assert.equal(error.code, "BUILD_FAILED");
  assert.equal(error.message, "A previous Kezo process left a compilation cache lock.");
  assert.match(error.hint, /remove .*\.kezo-build\.lock/);
  assert.equal(s.toolCalls().filter((call) => call.tool === "cmake").length, 0);
  assert.deepEqual(s.leftovers(), []);
});

test("SIGINT during a build that ignores TERM: TERM to its group, KILL after 250 ms, 'Build cancelled (SIGINT).' and 3", async (t) => {
  const timers = manualTimers();
  const signalsSent = [];
  const s = setup(t, {
    env: { FAKE_MODE: "build-hangs" },
    deps: {
      timers,
      kill: (pid, signal) => {
        if (signal !== 0) signalsSent.push([pid, signal]);
        return process.kill(pid, signal);
      },
    },
  });
  const running = s.run(["example.com", "--json"]);
  await s.stderr.until("ready");
  s.deps.signals.emit("SIGINT");
  await timers.scheduled(250);
  assert.equal(signalsSent.length, 1);
  const [[group, first]] = signalsSent;
  assert.ok(group < 0, "the whole process group");
  assert.equal(first, "SIGTERM");
  timers.fire(250);
  assert.equal(await running, 3);
  assert.deepEqual(signalsSent, [[group, "SIGTERM"], [group, "SIGKILL"]]);
  const result = s.result();
  assert.deepEqual(result.error, { code: "BUILD_FAILED", message: "Build cancelled (SIGINT).", hint: null });
  assertLeftClean(s);
  assert.equal(s.deps.signals.listenerCount("SIGINT"), 0, "the handlers go with the run");
});

test("a backup of the builder's page folder left by an interrupted run is put back", async (t) => {
  const s = setup(t);
  fs.renameSync(path.join(s.root, "dist"), path.join(s.root, ".kezo-dist-backup"));
  fs.mkdirSync(path.join(s.root, "dist"));
  fs.writeFileSync(path.join(s.root, "dist", "index.html"), "someone's pages");
  await s.run(["--json"]);
  assert.equal(fs.readFileSync(path.join(s.root, "dist", "index.html"), "utf8"), "<p>the builder's own page</p>");
  assert.equal(fs.existsSync(path.join(s.root, ".kezo-dist-backup")), false);
});

test("without an address: the help and 0, or with --json INVALID_INPUT; neither makes a workspace", async (t) => {
  const s = setup(t);
  assert.equal(await s.run([]), 0);
  assert.match(s.stdout.text, /Usage: kezo \[options\] \[url\]/);
  const machine = setup(t);
  assert.equal(await machine.run(["--json"]), 2);
  assert.equal(machine.result().error.message, "No URL or local path to package.");
  assert.deepEqual(fs.readdirSync(machine.tmp), []);
});

test("the version check asks at most once a minute and prints a notice for a newer builder", async (t) => {
  const timers = manualTimers();
  const asked = [];
  const s = setup(t, {
    env: { npm_config_registry: "http://127.0.0.1:9/" },
    deps: {
      timers,
      fetch: async (url) => {
        asked.push(url);
        return { ok: true, json: async () => ({ version: "3.20.0" }) };
      },
    },
  });
  await s.run([]);
  await s.run([]);
  assert.deepEqual(asked, ["http://127.0.0.1:9/kezo-cli/latest"]);
  assert.match(s.stdout.text, /kezo-cli 3\.20\.0 is available \(this is 3\.19\.6\)/);
  timers.fire(60_000);
  await s.run([]);
  assert.equal(asked.length, 2);
  await s.run(["--json"]);
  assert.equal(asked.length, 2, "no check in machine mode");
});

test("the builder's dependencies: linked when installed, else npm ci, through the mirror with KEZO_USE_CN_MIRROR", async (t) => {
  const npmRuns = async (env) => {
    const s = setup(t, { tools: ["cmake", "cpack", "pkg-config", "c++", "npm"], env });
    fs.rmSync(path.join(s.root, "node_modules"), { recursive: true });
    assert.equal(await s.run(["example.com", "--targets", "deb", "--json"]), 0, s.stderr.text);
    return s.toolCalls().filter((call) => call.tool === "npm").map((call) => call.args);
  };
  assert.deepEqual(await npmRuns({}), [["ci", "--no-audit", "--no-fund"]]);
  for (const on of ["1", " TRUE ", "yes", "On"]) {
    const [args] = await npmRuns({ KEZO_USE_CN_MIRROR: on });
    assert.ok(args.some((arg) => arg.startsWith("--registry=https://")), on);
  }
  assert.deepEqual(await npmRuns({ KEZO_USE_CN_MIRROR: "0" }), [["ci", "--no-audit", "--no-fund"]]);

  const ready = setup(t, { tools: ["cmake", "cpack", "pkg-config", "c++", "npm"] });
  assert.equal(await ready.run(["example.com", "--targets", "deb", "--json"]), 0);
  assert.deepEqual(ready.toolCalls().filter((call) => call.tool === "npm"), []);
});

test("on a terminal the name is asked with its default; CI, GITHUB_ACTIONS and --json ask nothing", async (t) => {
  const questions = [];
  const prompt = async (question, fallback) => {
    questions.push([question, fallback]);
    return "chosen-name";
  };
  const asked = setup(t, { deps: { terminal: true, prompt } });
  assert.equal(await asked.run(["https://www.example.com", "--targets", "deb"]), 0, asked.stderr.text);
  assert.deepEqual(questions, [["Enter your application name", "example"]]);
  assert.ok(fs.existsSync(path.join(asked.out, "chosen-name.deb")));

  for (const [env, argv] of [[{ CI: "true" }, []], [{ GITHUB_ACTIONS: "true" }, []], [{}, ["--json"]]]) {
    const quiet = setup(t, { env, deps: { terminal: true, prompt } });
    assert.equal(await quiet.run(["example.com", "--targets", "deb", ...argv]), 0);
  }
  assert.equal(questions.length, 1);
});

test("on a terminal a missing toolchain is offered for install; refused or still missing it is ENV_MISSING", async (t) => {
  for (const answer of ["y", "n"]) {
    const s = setup(t, {
      tools: ["apt-get"],
      deps: { terminal: true, getuid: () => 0, prompt: async (question) => (question.startsWith("Enter") ? "app" : answer) },
    });
    assert.equal(await s.run(["example.com"]), 4, answer);
    const installs = s.toolCalls().filter((call) => call.tool === "apt-get");
    assert.equal(installs.length, answer === "y" ? 1 : 0, answer);
    if (installs.length) assert.deepEqual(installs[0].args.slice(0, 3), ["install", "-y", "build-essential"]);
    assert.match(s.stderr.text, /The build toolchain is not installed/);
  }
});

test("a cancel while waiting for the lock ends the run and leaves the other build's lock alone", async (t) => {
  const { s, timers, running } = await meetHeldLock(t, ["example.com", "--json"]);
  s.deps.signals.emit("SIGTERM");
  timers.fire(200);
  assert.equal(await running, 3);
  assert.equal(s.result().error.message, "Build cancelled (SIGTERM).");
  assert.equal(fs.readFileSync(s.lockFile, "utf8"), `${process.pid}\n`);
  assert.deepEqual(s.leftovers(), []);
});
