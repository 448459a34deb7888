// The page's service worker. It gives the page cross-origin isolation on a server that sends no
// headers for it (the worker half of the vendored coi-serviceworker puts Cross-Origin-Opener-
// Policy and Cross-Origin-Embedder-Policy on every response it passes on), and it keeps a copy
// of the whole site, so that the page opens without a network once it has been visited.
//
// The copy: every file that files.json lists is fetched when the worker is installed; after
// that each request goes to the network first (a rebuilt site is seen at once) and to the copy
// only when the network fails, and every answer that comes is kept. The site's files take no
// query, so the page's own (?program=...) does not count in finding the copy.
const CACHE = "console-io-site";
const network = self.fetch.bind(self);

async function keep(request, response) {
  if (request.method !== "GET" || !response.ok || new URL(request.url).origin !== self.location.origin)
    return;
  const cache = await caches.open(CACHE);
  await cache.put(new URL(request.url).pathname, response);
}

async function fetchKept(request) {
  try {
    const response = await network(request);
    keep(request, response.clone()).catch(() => {});
    return response;
  } catch (failure) {
    const kept = await caches.match(request, { ignoreSearch: true, cacheName: CACHE });
    if (kept) return kept;
    throw failure;
  }
}

async function keepAll() {
  const response = await network("files.json", { cache: "no-store" });
  const files = ["./", ...(await response.json())];
  const cache = await caches.open(CACHE);
  // A file that cannot be fetched now is kept when it is first asked for.
  await Promise.allSettled(
    files.map(async (file) => {
      const answer = await network(new Request(file, { cache: "no-store" }));
      if (answer.ok) await cache.put(new URL(file, self.location).pathname, answer);
    }),
  );
}

self.addEventListener("install", (event) => event.waitUntil(keepAll().catch(() => {})));

// coi-serviceworker fetches each request (a Request) through the global fetch: through the
// copy, then.
self.fetch = fetchKept;
importScripts("vendor/coi-serviceworker.js");
