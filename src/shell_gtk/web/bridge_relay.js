// Runs in the bridge's isolated world. Forwards requests that this window's
// own page posted to the native side, stamped with the document's real origin,
// and posts the answers back. Pages cannot reach or forge this world's state.
(() => {
  // A sandboxed document has an opaque origin whatever its address says: it
  // was sandboxed to take powers away, so it gets no relay and no answer.
  const origin = self.origin;
  if (origin !== location.origin) return;
  const handler = webkit.messageHandlers.lumoBridge;
  // Windows a page opened run their opener's scripts and post to its
  // handler, so the handler alone cannot tell which window asks: the native
  // side tells each top document the window it is in (before this script
  // runs, or after), and requests wait for it. A frame is in its top's window
  // when it may see its top; otherwise it goes without, and the handler's
  // own window answers.
  const told = new Promise((resolve) => {
    if (window !== window.top) {
      let top = null;
      try {
        top = window.top.harbovaneWindow;
      } catch (error) {
        // Another origin's top.
      }
      resolve(top || Promise.resolve(0));
      return;
    }
    const early = globalThis.harbovaneWindowId;
    Object.defineProperty(globalThis, 'harbovaneWindowId', { set: resolve, configurable: false });
    if (early !== undefined) resolve(early);
  });
  Object.defineProperty(window, 'harbovaneWindow', { value: told });
  window.addEventListener('message', (event) => {
    const request = event.source === window && event.data && event.data.lumoBridgeRequest;
    if (!request || typeof request.id !== 'number') return;
    event.stopImmediatePropagation();
    const answer = (reply) => window.postMessage({ lumoBridgeReply: { id: request.id, ...reply } }, '*');
    const payload = request.payload || {};
    let message;
    try {
      message = {
        origin,
        operation: String(request.operation),
        cmd: String(payload.cmd ?? ''),
        args: typeof payload.args === 'string' ? payload.args : '{}',
        fullscreen: Boolean(payload.fullscreen),
        url: String(payload.url ?? ''),
      };
    } catch (error) {
      answer({ ok: false, error: String(error) });
      return;
    }
    told.then((windowId) => handler.postMessage({ ...message, window: windowId })).then(
      (value) => answer({ ok: true, value }),
      (error) => answer({ ok: false, error: error && error.message !== undefined ? error.message : String(error) }));
  }, true);
})();
