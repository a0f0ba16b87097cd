// navigator.registerProtocolHandler, which the web view lacks, on the app's
// own pages (those with the bridge): a webmail's "open mail links here" asks
// the user through the window's permission prompt, and an allowed scheme is
// added to the app's desktop entry. Checked as the HTML standard checks it
// before anything is asked.

(() => {
  const bridge = window.lumoBridge;
  if (!bridge || typeof navigator.registerProtocolHandler === 'function') return;
  Object.defineProperty(Navigator.prototype, 'registerProtocolHandler', {
    configurable: true,
    writable: true,
    value: function registerProtocolHandler(scheme, url) {
      const text = String(url);
      if (!text.includes('%s')) throw new DOMException("The url must contain '%s'.", 'SyntaxError');
      let address;
      try {
        address = new URL(text, document.baseURI);
      } catch {
        throw new DOMException(`'${text}' is not a valid address.`, 'SyntaxError');
      }
      if (address.origin !== location.origin) {
        throw new DOMException('The handler must be of the page\'s own origin.', 'SecurityError');
      }
      // The address keeps "%s" as written: it is the handler's placeholder.
      const href = address.href.replace('%25s', '%s');
      Promise.resolve(bridge.invoke('register_protocol_handler', {scheme: String(scheme).toLowerCase(), url: href}))
        .catch(() => {});
    },
  });
})();
