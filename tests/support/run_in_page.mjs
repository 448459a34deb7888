// A program of the suite run in the page, as the Python tests run a program on a pipe: the
// standard input is what the user types, a line at a time whenever the program waits for a key
// (a last line without its line end typed without Enter), and once all is typed and the program
// waits again, the end of the input; the standard output is what the program wrote (the
// terminal's bytes, lines ending in CR LF); the exit status is the program's. A run the page
// could not carry through says why on the standard error and ends with 125.
//
//   node run_in_page.mjs PROGRAM < typed
//
// The page is served and the browser found as for the page's own tests (tests/web/browser.mjs:
// CONSOLE_IO_SITE, CONSOLE_IO_SERVER, CHROMIUM, PYTHON).
import { readFileSync } from "node:fs";

import {
  launch,
  open,
  serve,
  state,
  typeLine,
  focusTerminal,
  waitForEnd,
  waitForKeyWait,
} from "../web/browser.mjs";

const FAILED = 125;

async function main(program) {
  const typed = readFileSync(0, "utf8").split("\n");
  const last = typed.pop(); // after the last line end: "" or a line without its end
  const server = await serve();
  const chromium = await launch();
  try {
    const { page, problems } = await open(
      chromium.browser,
      server.url,
      `?program=${encodeURIComponent(program)}`,
    );
    if ((await state(page)).program !== program) throw new Error(`the page has no program ${program}`);
    for (const line of typed) {
      await waitForKeyWait(page);
      if ((await state(page)).exitStatus !== null) break;
      await typeLine(page, line);
    }
    await waitForKeyWait(page);
    if (last !== "" && (await state(page)).exitStatus === null) {
      await focusTerminal(page);
      await page.keyboard.type(last);
      await waitForKeyWait(page);
    }
    await page.evaluate(() => window.consoleIoPage.endInput());
    const end = await waitForEnd(page);
    if (end.failure !== null) throw new Error(`the page failed: ${end.failure}`);
    if (problems.length > 0) throw new Error(`errors in the page: ${problems.join("; ")}`);
    await new Promise((resolve) => process.stdout.write(end.output, "utf8", resolve));
    return end.exitStatus;
  } finally {
    await chromium.close();
    await server.close();
  }
}

if (process.argv.length !== 3) {
  process.stderr.write("usage: node run_in_page.mjs PROGRAM < typed\n");
  process.exit(FAILED);
}
main(process.argv[2]).then(
  (status) => process.exit(status),
  (error) => {
    process.stderr.write(`run_in_page: ${error.message}\n`);
    process.exit(FAILED);
  },
);
