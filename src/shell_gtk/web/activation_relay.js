// Runs in an isolated world of every document, whatever its host: tells the
// program the origin of the document the user just pressed a key or button
// in. WebKit does not say which frame asks for a permission, and pages
// cannot reach this world to claim another origin's input as theirs.
(() => {
  const handler = webkit.messageHandlers.lumoActivation;
  // A sandboxed document reports its opaque origin ("null"), not its address.
  const origin = self.origin;
  const report = (event) => {
    if (event.isTrusted && !event.repeat) handler.postMessage(origin);
  };
  for (const type of ['keydown', 'mousedown', 'pointerdown', 'pointerup', 'mouseup', 'touchend', 'click']) {
    window.addEventListener(type, report, true);
  }
})();
