// Runs in the window's own isolated world before each of the window's
// scripts, which see it as their `webkit`: each message they post goes with
// the window its document is in (told_window.js), once that is known, so that
// the window it is from receives it.
(() => {
  if (Object.hasOwn(globalThis, 'harbovaneWindowScripts')) return;
  const handlers = window.webkit.messageHandlers;
  const told = globalThis.harbovaneWindowTold;
  const handler = (name) => ({
    // The promise of the answer, for a handler that gives one.
    postMessage: (value) => told.then((from) => handlers[name].postMessage({ window: from, value })),
  });
  const messageHandlers = new Proxy({}, { get: (_, name) => handler(name) });
  Object.defineProperty(globalThis, 'harbovaneWindowScripts', { value: Object.freeze({ messageHandlers }) });
})();
