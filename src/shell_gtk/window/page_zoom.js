// Runs in the window's isolated world, in every frame: reports the
// zoom that the top document's site keeps under "htmlZoom" ("" for none, and
// for a document that has no storage to keep it in), for the window to show.
// The top document reports a zoom its site keeps as it starts and as it comes
// back from the history cache (the window has just shown the natural size
// then, so a site keeping none, as most do, posts nothing); any document of
// the top's site reports it again, also none, when the page scripts' setZoom
// announces a change with a "lumoZoom" event (a frame of another site cannot
// read the top's storage and stays quiet).
// The key is the site's and may hold anything, and any page can fire the
// event: only a short percentage is ever passed on (anything else shows at
// 100 %), and a change at most once per frame drawn.
(() => {
  const handler = webkit.messageHandlers.pageZoom;
  const isTop = window === window.top;
  const percentage = /^\d{1,4}(\.\d{1,4})?%$/;
  const longest = 10;
  const report = (starting) => {
    let stored;
    try {
      stored = window.top.localStorage.getItem('htmlZoom') ?? '';
    } catch {
      if (!isTop) return;
      stored = '';
    }
    if (starting && !stored) return;
    handler.postMessage(stored.length <= longest && percentage.test(stored) ? stored : '');
  };
  let planned = false;
  const reportNextFrame = () => {
    if (planned) return;
    planned = true;
    requestAnimationFrame(() => {
      planned = false;
      report(false);
    });
  };
  window.addEventListener('lumoZoom', reportNextFrame, true);
  if (!isTop) return;
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) report(true);
  });
  report(true);
})();
