// The page's server and a browser for the tests of one file: started before them, closed after.
import { after, before } from "node:test";

import { launch, serve } from "./browser.mjs";

export function session() {
  const s = { server: null, chromium: null };
  before(async () => {
    s.server = await serve();
    s.chromium = await launch();
  });
  after(async () => {
    await s.chromium?.close();
    await s.server?.close();
  });
  return s;
}
