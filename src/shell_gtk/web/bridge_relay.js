// Runs in the bridge's isolated world. Forwards requests that this window's
// own page posted to the native side, stamped with the document's real origin,
// and posts the answers back. Pages cannot reach or forge this world's state.
(() => {
  // A sandboxed document has an opaque origin whatever its address says: it
  // was sandboxed to take powers away, so it gets no relay and no answer.
  const origin = self.origin;
  if (origin !== location.origin) return;
  const handler = webkit.messageHandlers.lumoBridge;
  // The page the document is in, as the web process extension told it before
  // this ran: the window showing that page answers, also when this window
  // was opened by a page and posts to its opener's handler.
  const page = globalThis.harbovanePage;
  // At most this many of the document's requests, and this much of their
  // text, wait for the program at once; the others wait here, in the page's
  // own process, so that no page can pile its calls up in the program's.
  // One request alone may carry the whole amount.
  const mostPending = 16;
  const mostText = 512 * 1024 * 1024;
  const waiting = [];
  let next = 0;  // the first of `waiting` not yet sent
  let pending = 0;
  let pendingText = 0;
  const sendWaiting = () => {
    while (next < waiting.length && pending < mostPending &&
           (pending === 0 || pendingText + waiting[next].size <= mostText)) {
      const { message, size, answer } = waiting[next];
      next += 1;
      if (next === waiting.length || (next > 1024 && next * 2 > waiting.length)) {
        waiting.splice(0, next);
        next = 0;
      }
      pending += 1;
      pendingText += size;
      const settle = (reply) => {
        pending -= 1;
        pendingText -= size;
        answer(reply);
        sendWaiting();
      };
      new Promise((resolve) => resolve(handler.postMessage({ ...message, page }))).then(
        (value) => settle({ ok: true, value }),
        (error) => settle({ ok: false, error: error && error.message !== undefined ? error.message : String(error) }));
    }
  };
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
    const size = message.cmd.length + message.args.length + message.url.length;
    if (size > mostText) {
      answer({ ok: false, error: 'the request is larger than 512 MiB' });
      return;
    }
    waiting.push({ message, size, answer });
    sendWaiting();
  }, true);
})();
