// Every golden transcript typed into the page as key events, line by line as a user types it once
// the program waits: the output, byte for byte (the places of run-time errors aside), and the
// exit status; the site served with the isolation headers, by a plain static server, where the
// page's service worker isolates it, and where even that is refused and the page runs the
// programs without shared memory.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { SERVERS, launch, open, state, typeLine, waitForEnd, waitForKeyWait } from "./browser.mjs";
import { screenPattern, screenText, transcripts } from "./transcripts.mjs";

const servers = [];
let chromium;
before(async () => {
  for (const s of SERVERS) servers.push(await s.serve());
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
  for (const server of servers) await server.close();
});

for (const [i, how] of SERVERS.entries()) {
  for (const t of transcripts()) {
    test(`golden ${t.name}, ${how.name}`, () => typeTranscript(servers[i].url, t, how.shared));
  }
}

async function typeTranscript(url, t, shared) {
  const { page, outside, problems } = await open(chromium.browser, url, `?program=${t.program}`);
  try {
    for (const line of t.typed) {
      await waitForKeyWait(page);
      const now = await state(page);
      assert.equal(now.exitStatus, null, `ended before "${line}" was typed:\n${now.output}`);
      await typeLine(page, line);
    }
    const end = await waitForEnd(page);
    assert.match(end.output, screenPattern(t), `expected:\n${screenText(t)}\ngot:\n${end.output}`);
    assert.equal(end.exitStatus, t.status);
    assert.equal(end.failure, null);
    assert.deepEqual(outside(), []);
    assert.deepEqual(problems, []);
    assert.equal(await page.evaluate(() => window.consoleIoPage.sharedMemory), shared);
    const said = await page.$eval("#state", (e) => e.textContent);
    assert.match(said, shared ? / · \d+ поток/ : / · без общей памяти/);
  } finally {
    await page.close();
  }
}
