// Runs in the bridge's isolated world. Forwards requests that this window's
// own page posted to the native side, stamped with the document's real origin,
// and posts the answers back. Pages cannot reach or forge this world's state.
(() => {
  // A sandboxed document has an opaque origin whatever its address says: it
  // was sandboxed to take powers away, so it gets no relay and no answer.
  const origin = self.origin;
  if (origin !== location.origin) return;
  const handler = webkit.messageHandlers.lumoBridge;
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
    handler.postMessage(message).then(
      (value) => answer({ ok: true, value }),
      (error) => answer({ ok: false, error: error && error.message !== undefined ? error.message : String(error) }));
  }, true);
})();
