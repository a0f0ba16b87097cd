// Runs in the window's isolated world, in every frame: reports the
// zoom that the top document's site keeps under "htmlZoom" ("" for none, and
// for a document that has no storage to keep it in), for the window to show.
// The top document reports it as it starts and as it comes back from the
// history cache; any document of the top's site reports it again when the
// page scripts' setZoom announces a change with a "lumoZoom" event (a frame
// of another site cannot read the top's storage and stays quiet).
(() => {
  const handler = webkit.messageHandlers.pageZoom;
  const isTop = window === window.top;
  const report = () => {
    let stored;
    try {
      stored = window.top.localStorage.getItem('htmlZoom') ?? '';
    } catch {
      if (!isTop) return;
      stored = '';
    }
    handler.postMessage(stored);
  };
  window.addEventListener('lumoZoom', report, true);
  if (!isTop) return;
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) report();
  });
  report();
})();
