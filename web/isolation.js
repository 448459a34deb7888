// The memory the page shares with the program's worker (channel.js) needs the page to be
// cross-origin isolated. A server that sends the two headers for it makes it so; on any other
// static host the page's service worker (service_worker.js) adds them, once it controls the
// page, which takes one reload on the first visit. Where service workers are refused (a page not
// from localhost or https, a browser that keeps none), or the reload did not help, the page runs
// the programs without shared memory.
//
// The worker is registered in every case: it keeps the copy of the site that opens offline.
const RELOADED = "console-io-isolation-reload"; // set for the one reload of a session

function activated(registration) {
  const worker = registration.installing || registration.waiting || registration.active;
  if (!worker) return Promise.resolve(false);
  if (worker.state === "activated") return Promise.resolve(true);
  return new Promise((resolve) => {
    worker.addEventListener("statechange", () => {
      if (worker.state === "activated") resolve(true);
      else if (worker.state === "redundant") resolve(false);
    });
  });
}

// Whether the page may share memory; never settles when the page is being reloaded for it.
export async function isolate() {
  const workers = window.isSecureContext ? navigator.serviceWorker : undefined;
  const registered = workers
    ? workers.register("service_worker.js").then(activated, () => false)
    : Promise.resolve(false);
  if (window.crossOriginIsolated) {
    sessionStorage.removeItem(RELOADED);
    return true;
  }
  if (!(await registered) || sessionStorage.getItem(RELOADED)) return false;
  sessionStorage.setItem(RELOADED, "1");
  location.reload();
  return new Promise(() => {});
}
