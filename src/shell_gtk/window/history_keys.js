// Runs in the window's isolated world, in every frame. WebKit keeps
// Alt+Left and Alt+Right for itself (it scrolls by a line) instead of handing
// them back to the window when the page leaves them alone, so this tells the
// window of each one the page did not cancel, once all of its listeners ran.
(() => {
  const steps = { ArrowLeft: 'back', ArrowRight: 'forward' };
  const handler = webkit.messageHandlers.windowKeys;
  window.addEventListener('keydown', (event) => {
    const step = steps[event.key];
    if (!step || !event.isTrusted || !event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    setTimeout(() => {
      if (!event.defaultPrevented) handler.postMessage(step);
    });
  }, true);
})();
