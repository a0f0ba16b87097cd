// Runs in the window's own isolated world before each of the window's
// scripts, which see it as their `webkit`: each message they post goes with
// the page its document is in, as the web process extension told it
// (`harbovanePage`), so that the window showing that page receives it. A
// window a page opened runs its opener's scripts and posts to its opener's
// handlers, whatever the origin of its frames. Without the extension nothing
// is told, and the handler's own window receives it: no page then opens a window.
(() => {
  if (Object.hasOwn(globalThis, 'harbovaneWindowScripts')) return;
  const handlers = window.webkit.messageHandlers;
  const page = globalThis.harbovanePage;
  const handler = (name) => ({
    // The promise of the answer, for a handler that gives one.
    postMessage: (value) => handlers[name].postMessage({ page, value }),
  });
  const messageHandlers = new Proxy({}, { get: (_, name) => handler(name) });
  Object.defineProperty(globalThis, 'harbovaneWindowScripts', { value: Object.freeze({ messageHandlers }) });
})();
