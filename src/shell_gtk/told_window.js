// Runs first in each of the window's isolated worlds, in every frame: which
// window the document is in, as the promise `harbovaneWindowTold` of that
// window's number. A window a page opened runs its opener's scripts and posts
// to its opener's handlers, so a handler alone cannot tell the windows apart:
// the native side tells each top document its window (harbovaneWindowId = N),
// before this runs or after. A frame is in its top's window when it may see
// its top; otherwise it is in 0, a window that cannot be told.
(() => {
  if (Object.hasOwn(globalThis, 'harbovaneWindowTold')) return;
  const told = new Promise((resolve) => {
    if (window !== window.top) {
      let top;
      try {
        top = window.top.harbovaneWindowTold;
      } catch {
        // The top is of another origin.
      }
      resolve(top || 0);
      return;
    }
    const early = globalThis.harbovaneWindowId;
    Object.defineProperty(globalThis, 'harbovaneWindowId', { set: resolve, configurable: false });
    if (early !== undefined) resolve(early);
  });
  Object.defineProperty(globalThis, 'harbovaneWindowTold', { value: told });
})();
