// The synthesis on every core of the page: a run of 1000 harmonics over 1000 instants on one
// thread and on all that the browser offers gives the same lines, bit for bit, and the status
// line shows the thread count each run used, as the program tells it.
import assert from "node:assert/strict";
import { test } from "node:test";

import { open, state, waitForEnd } from "./browser.mjs";
import { coefficients } from "./coefficients.mjs";
import { session } from "./session.mjs";

const s = session();


// N = 1000, A0 = 0.5, A(K) and B(K), F = 50 Hz, DT = 1/20000 s from 0 to 999 steps: the phases of
// the last harmonics reach some thousands of radians.
const N = 1000;
const a = coefficients(N, 2463534242);
const b = coefficients(N, 88675123);
const answers = [String(N), "0.5", ...a.flatMap((ak, k) => [ak, b[k]]), "50", "0.00005", "0", "0.04995", ""];

async function synthesis(threads) {
  const query = new URLSearchParams({ program: "series_synth", answers: answers.join("\n") });
  if (threads !== null) query.set("threads", String(threads));
  const { page } = await open(s.chromium.browser, s.server.url, `?${query}`);
  try {
    const end = await waitForEnd(page);
    assert.equal(end.exitStatus, 0, `${end.failure}: ${end.output.slice(-200)}`);
    const { used, offered, said } = await page.evaluate(() => ({
      used: window.consoleIoPage.threads,
      offered: navigator.hardwareConcurrency,
      said: document.getElementById("state").textContent,
    }));
    assert.ok(said.includes(` · ${used} поток`), said);
    const lines = end.output.split("\r\n").filter((line) => line.startsWith("Y("));
    return { lines, used, offered };
  } finally {
    await page.close();
  }
}

test("1000 harmonics over 1000 instants: the same lines on one thread and on all", async () => {
  const one = await synthesis(1);
  const all = await synthesis(null);
  assert.equal(one.used, 1);
  // All the browser's cores, where the build's synthesis runs on threads; one where it has none.
  assert.ok(all.used === all.offered || all.used === 1, `${all.used} of ${all.offered}`);
  assert.ok(one.lines.length >= 1000 && one.lines.length <= 1001, `${one.lines.length} lines`);
  assert.equal(new Set(one.lines).size > 900, true, "the signal varies");
  assert.deepEqual(all.lines, one.lines);
});
