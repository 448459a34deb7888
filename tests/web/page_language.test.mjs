// The page in the browser's language: its controls, its status line and its document's lang in
// Russian or English, as the first of the browser's languages that is one of them decides, and
// English for a browser that prefers neither. The programs' dialogue is the same in all.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

import { open, waitForKeyWait } from "./browser.mjs";
import { session } from "./session.mjs";

// The page's texts as the site has them, its Russian made from the catalogue by the build.
const { TABLES, languageOf } = await import(
  pathToFileURL(path.join(process.env.CONSOLE_IO_SITE, "texts.js")).href);

const s = session();

// the browser's languages, the page's language
const CASES = [
  ["ru-RU,ru", "ru"],
  ["ru", "ru"],
  ["en-US,en", "en"],
  ["de-DE,ru", "ru"],
  ["uk-UA,en-GB,ru", "en"],
  ["fr-FR", "en"],
];

test("the language chosen from the browser's list, as the page chooses it", () => {
  for (const [accept, language] of CASES) {
    assert.equal(languageOf(accept.split(",")), language, accept);
  }
  assert.equal(languageOf(undefined), "en");
  assert.equal(languageOf(["RU_ru"]), "ru");
});

test("the page's controls, status and lang follow the browser's language", async () => {
  let dialogue = null;
  for (const [accept, language] of CASES) {
    const texts = TABLES[language];
    const { page, problems } = await open(s.chromium.browser, s.server.url, "?program=series_synth",
      undefined, accept);
    try {
      await waitForKeyWait(page);
      // The status line in the language: the program running or waiting, as last told.
      await page.waitForFunction((words) => words.some((w) =>
        document.getElementById("state").textContent.startsWith(`series_synth: ${w}`)), {},
      [texts.running, texts.waitingForKey]);
      const shown = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        languages: navigator.languages,
        run: document.getElementById("run").textContent,
        stop: document.getElementById("stop").title,
        program: document.getElementById("program-label").textContent,
        copy: document.getElementById("copy-link").textContent,
        output: window.consoleIoPage.output,
      }));
      assert.equal(shown.lang, language, `${accept}: ${shown.languages}`);
      assert.equal(shown.run, texts.run, accept);
      assert.equal(shown.stop, texts.stopTitle, accept);
      assert.equal(shown.program, texts.programLabel, accept);
      assert.equal(shown.copy, texts.copyLink, accept);
      // The program's own first prompt is the same whatever the page's language.
      if (dialogue === null) dialogue = shown.output;
      assert.equal(shown.output, dialogue, accept);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});
