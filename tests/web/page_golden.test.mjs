// Every golden transcript typed into the page as key events, line by line as a user types it once
// the program waits: the output, byte for byte (the places of run-time errors aside), and the
// exit status.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launch, open, serve, state, typeLine, waitForEnd, waitForKeyWait } from "./browser.mjs";
import { screenPattern, screenText, transcripts } from "./transcripts.mjs";

let server;
let chromium;
before(async () => {
  server = await serve();
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

for (const t of transcripts()) {
  test(`golden ${t.name}`, async () => {
    const { page, outside, problems } = await open(chromium.browser, server.url, `?program=${t.program}`);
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
    } finally {
      await page.close();
    }
  });
}
