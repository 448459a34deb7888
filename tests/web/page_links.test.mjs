// What the page keeps and gives: a link that opens a program and types its answers, the link to
// a run copied from the page, the site opening without a network after one visit, and the keys
// pressed after a program has ended.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  focusTerminal,
  open,
  servePlain,
  state,
  typeLine,
  waitForEnd,
  waitForKeyWait,
} from "./browser.mjs";
import { session } from "./session.mjs";
import { GOLDEN, readTranscript, screenPattern, screenText, transcripts } from "./transcripts.mjs";

const s = session();

// The query of a link that types the transcript's lines, as the page's documents tell it.
function linkQuery(t) {
  return `?${new URLSearchParams({ program: t.program, answers: t.typed.join("\n") })}`;
}

function assertTranscript(end, t) {
  assert.match(end.output, screenPattern(t), `${t.name}: expected:\n${screenText(t)}\ngot:\n${end.output}`);
  assert.equal(end.exitStatus, t.status, t.name);
}

test("a link with answers opens the program and reproduces each golden transcript", async () => {
  // One tab, the links opened in it one after the other, as a reader follows them.
  const all = transcripts();
  const { page, outside, problems } = await open(s.chromium.browser, s.server.url, linkQuery(all[0]));
  try {
    for (const t of all) {
      if (t !== all[0]) {
        await page.goto(s.server.url + linkQuery(t), { waitUntil: "load" });
        await page.waitForFunction(() => window.consoleIoPage !== undefined);
      }
      assertTranscript(await waitForEnd(page), t);
    }
    assert.deepEqual(outside(), []);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test("the link copied from a run types the same lines again, editing keys and all", async () => {
  await s.chromium.browser.defaultBrowserContext().overridePermissions(s.server.url, ["clipboard-read", "clipboard-write"]);
  const t = readTranscript(`${GOLDEN}series_synth/cosine.txt`);
  const { page } = await open(s.chromium.browser, s.server.url, "?program=series_synth");
  let link;
  let first;
  try {
    // The first answer typed with a slip and its correction: "2", Backspace, "1".
    await waitForKeyWait(page);
    await focusTerminal(page);
    await page.keyboard.type("2");
    await page.keyboard.press("Backspace");
    await typeLine(page, t.typed[0]);
    for (const line of t.typed.slice(1, 4)) {
      await waitForKeyWait(page);
      await typeLine(page, line);
    }
    await waitForKeyWait(page);
    await page.click("#copy-link");
    // Copied, where the browser gives the page its clipboard; shown to copy by hand otherwise.
    const said = await page.waitForFunction(() => {
      const text = document.getElementById("state").textContent;
      return (text === "ссылка скопирована" || text.startsWith("ссылка на запуск: ")) && text;
    });
    const text = await said.jsonValue();
    link = await page.evaluate(() => window.consoleIoPage.link());
    if (text === "ссылка скопирована") assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
    else assert.equal(text, `ссылка на запуск: ${link}`);
    const query = new URL(link).searchParams;
    assert.equal(query.get("program"), "series_synth");
    assert.deepEqual(query.get("answers").split("\n"), ["2\x7f1", ...t.typed.slice(1, 4)]);
    // The rest typed: the run as the transcript has it, with the slip's echo.
    for (const line of t.typed.slice(4)) {
      await waitForKeyWait(page);
      await typeLine(page, line);
    }
    first = await waitForEnd(page);
  } finally {
    await page.close();
  }
  assert.equal(first.exitStatus, 0);
  assert.ok(first.output.startsWith("введите число гармоник\r\n2\b \b1\r\n"), first.output);
  // The link opened: the same screen up to the lines it holds; then the rest typed by hand.
  const again = await open(s.chromium.browser, s.server.url, link.slice(s.server.url.length));
  try {
    await again.page.waitForFunction(
      (n) => window.consoleIoPage.typedLines.length === n && window.consoleIoPage.waitingForKey, {}, 4);
    for (const line of t.typed.slice(4)) {
      await waitForKeyWait(again.page);
      await typeLine(again.page, line);
    }
    const end = await waitForEnd(again.page);
    assert.equal(end.output, first.output);
    assert.equal(end.exitStatus, 0);
  } finally {
    await again.page.close();
  }
});

test("after one visit the site opens and runs its programs with the server gone", async () => {
  const plain = await servePlain();
  const fft = readTranscript(`${GOLDEN}fft_demo.txt`);
  const cosine = readTranscript(`${GOLDEN}series_synth/cosine.txt`);
  try {
    const visit = await open(s.chromium.browser, plain.url, "?program=fft_demo");
    await waitForKeyWait(visit.page);
    // The copy is complete once the service worker is active: it fetches the site as it installs.
    await visit.page.evaluate(() => navigator.serviceWorker.ready);
    await visit.page.close();
  } finally {
    await plain.close();
  }
  for (const [query, t] of [["?program=fft_demo", fft], [linkQuery(cosine), cosine]]) {
    const { page } = await open(s.chromium.browser, plain.url, query);
    try {
      if (t === fft) {
        await waitForKeyWait(page);
        await typeLine(page, "");
      }
      assertTranscript(await waitForEnd(page), t);
      assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
    } finally {
      await page.close();
    }
  }
});

test("a key after the end is shown as not taken; Enter runs the program again", async () => {
  const { page } = await open(s.chromium.browser, s.server.url, "?program=fft_demo");
  try {
    await waitForKeyWait(page);
    const report = (await state(page)).output;
    await typeLine(page, "");
    assert.equal((await waitForEnd(page)).exitStatus, 0);
    await focusTerminal(page);
    await page.keyboard.type("x");
    await page.waitForFunction(() => window.consoleIoPage.screen().rows.includes(
      "Программа завершилась. Enter — запустить её снова."));
    const said = await page.$eval("#state", (e) => e.textContent);
    assert.ok(said.includes("клавиша не принята: программа завершилась"), said);
    assert.equal((await state(page)).exitStatus, 0);
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.consoleIoPage.exitStatus === null);
    await waitForKeyWait(page);
    assert.equal((await state(page)).output, report);
  } finally {
    await page.close();
  }
});
