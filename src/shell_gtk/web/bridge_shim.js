// The page bridge as pages see it. Runs in the page's own world of documents
// that may use the bridge; requests go to the relay of the isolated world by
// window messages, which only this window's own scripts can send to it.
(() => {
  if (Object.prototype.hasOwnProperty.call(window, 'lumoBridge')) return;
  // Sandboxed documents get no bridge (the relay does not answer them).
  if (self.origin !== location.origin) return;
  const pending = new Map();
  let nextId = 1;
  const post = window.postMessage.bind(window);

  window.addEventListener('message', (event) => {
    const reply = event.source === window && event.data && event.data.lumoBridgeReply;
    if (!reply || !pending.has(reply.id)) return;
    event.stopImmediatePropagation();
    const { resolve, reject } = pending.get(reply.id);
    pending.delete(reply.id);
    if (reply.ok) resolve(reply.value);
    else reject(reply.error);
  }, true);

  const request = (operation, payload) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    post({ lumoBridgeRequest: { id, operation, payload } }, '*');
  });
  const stringify = JSON.stringify;

  const bridge = Object.freeze({
    // The arguments cross to the relay as one JSON text: cloning a large
    // array element by element costs far more than copying one string.
    invoke: (cmd, args) => {
      let text;
      try {
        text = stringify(args === undefined ? {} : args) ?? '{}';
      } catch (error) {
        return Promise.reject(error);
      }
      return request('invoke', { cmd: String(cmd), args: text });
    },
    startDragging: () => request('startDragging', {}),
    isFullscreen: () => request('isFullscreen', {}),
    setFullscreen: (fullscreen) => request('setFullscreen', { fullscreen: Boolean(fullscreen) }),
    openOutside: (url) => request('openOutside', { url: String(url) }),
  });
  Object.defineProperty(window, 'lumoBridge', { value: bridge, enumerable: true });
})();
