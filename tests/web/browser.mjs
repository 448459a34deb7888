// What the browser tests share: the page's folder served on 127.0.0.1 by web/serve.py (with the
// isolation headers) or by `python3 -m http.server` (none), headless Chromium driven by
// puppeteer-core, and the page's state read through window.consoleIoPage. Nothing here sleeps:
// every step waits for the page's own state.
//
// Environment: CONSOLE_IO_SITE (the folder to serve), CONSOLE_IO_SERVER (web/serve.py),
// CHROMIUM (the browser; chromium-headless-shell by default), PYTHON (python3),
// CONSOLE_IO_ARTIFACTS (where screenshots go).
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const require = createRequire(import.meta.url);
const here = new URL(".", import.meta.url).pathname;
const puppeteer = require(
  require.resolve("puppeteer-core", { paths: [join(here, "..", "..", "web")] }),
);

export const TIMEOUT = 60000;

export function env(name, fallback) {
  const value = process.env[name] || fallback;
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

// Starts a server on a free port and reads its address from the line it prints; gives
// {url, close()}.
async function startServer(args, announced, log = "inherit") {
  const server = spawn(env("PYTHON", "python3"), args, { stdio: ["ignore", "pipe", log] });
  const lines = createInterface({ input: server.stdout });
  const url = await new Promise((resolve, reject) => {
    server.once("exit", (code) => reject(new Error(`the server ended with ${code}`)));
    lines.on("line", (line) => {
      const m = announced.exec(line);
      if (m) resolve(`http://127.0.0.1:${m[1]}/`);
    });
  });
  return {
    url,
    close: () =>
      new Promise((resolve) => {
        if (server.exitCode !== null) return resolve();
        server.once("exit", resolve);
        server.kill("SIGTERM");
      }),
  };
}

// The page's own server, with the isolation headers.
export function serve(folder = env("CONSOLE_IO_SITE")) {
  return startServer([env("CONSOLE_IO_SERVER"), folder, "--port", "0"], /^serving http:\/\/127\.0\.0\.1:(\d+)\/$/);
}

// Python's own static server, as a static host is: no headers of the page's. (Its log of every
// request is left out.)
export function servePlain(folder = env("CONSOLE_IO_SITE")) {
  return startServer(
    ["-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, "0"],
    /^Serving HTTP on 127\.0\.0\.1 port (\d+) /,
    "ignore",
  );
}

// The plain static server as a host of the network: no service worker, no shared memory.
export async function servePlainHost(folder = env("CONSOLE_IO_SITE")) {
  const server = await servePlain(folder);
  return { ...server, url: onPlainHost(server.url) };
}

// The ways of serving the site, for tests that hold for each: the page shares memory with the
// program where the server isolates it and where its service worker does, and runs without
// where service workers are refused.
export const SERVERS = [
  { name: "with the isolation headers", serve, shared: true },
  { name: "from a plain static server", serve: servePlain, shared: true },
  { name: "where service workers are refused", serve: servePlainHost, shared: false },
];

// The name under which a test opens the site as a host of the network would serve it: not
// localhost, so not a secure context, where a browser refuses service workers.
export const PLAIN_HOST = "console-io.test";

// The same address under PLAIN_HOST.
export function onPlainHost(url) {
  return url.replace("//127.0.0.1:", `//${PLAIN_HOST}:`);
}

// Headless Chromium with a fresh profile, PLAIN_HOST resolving to 127.0.0.1; the sandbox is off
// only when running as root, where Chromium refuses it. Gives {browser, close()}.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), "console-io-chromium-"));
  const args = [
    "--headless",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-gpu",
    `--user-data-dir=${profile}`,
    `--host-resolver-rules=MAP ${PLAIN_HOST} 127.0.0.1`,
    // puppeteer's own flags are left out: the DevTools connection is the only one it needs.
    "--remote-debugging-pipe",
    "about:blank",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: env("CHROMIUM", "/usr/bin/chromium-headless-shell"),
    headless: "shell",
    args,
    ignoreDefaultArgs: true,
    pipe: true,
    protocolTimeout: TIMEOUT,
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page opened on `query` (as "?program=fft_demo"), in a browser whose languages are
// `languages` (as an Accept-Language header gives them; Russian unless said). Every request of
// the page and of its workers is recorded in `requests`: the tests check that none leaves the
// server. (Request interception is not used: it holds up the requests of module workers.)
export async function open(browser, base, query = "", viewport = { width: 1280, height: 800 },
  languages = "ru-RU,ru") {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const cdp = await page.createCDPSession();
  await cdp.send("Emulation.setUserAgentOverride", {
    userAgent: await browser.userAgent(),
    acceptLanguage: languages,
  });
  page.setDefaultTimeout(TIMEOUT);
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(base + query, { waitUntil: "load" });
  await page.waitForFunction(() => window.consoleIoPage !== undefined);
  const outside = () => requests.filter((url) => !url.startsWith(base) && !url.startsWith("blob:"));
  return { page, requests, outside, problems };
}

export function state(page) {
  return page.evaluate(() => {
    const p = window.consoleIoPage;
    return {
      program: p.program,
      waitingForKey: p.waitingForKey,
      exitStatus: p.exitStatus,
      failure: p.failure,
      output: p.output,
      plotShown: p.plotShown,
      firstPromptMs: p.firstPromptMs,
    };
  });
}

export async function waitForKeyWait(page) {
  await page.waitForFunction(() => window.consoleIoPage.waitingForKey || window.consoleIoPage.exitStatus !== null || window.consoleIoPage.failure !== null);
}

export async function waitForOutput(page, text) {
  await page.waitForFunction((t) => window.consoleIoPage.output.includes(t), {}, text);
}

export async function waitForEnd(page) {
  await page.waitForFunction(
    () => window.consoleIoPage.exitStatus !== null || window.consoleIoPage.failure !== null,
  );
  return state(page);
}

// Keys as a user presses them on the terminal widget: printable text typed, named keys pressed.
export async function focusTerminal(page) {
  await page.focus(".xterm-helper-textarea");
}

export async function typeLine(page, text) {
  await focusTerminal(page);
  if (text) await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}
