// Adds the stylesheets of every site. The two texts below are filled in from
// content.css and top_padding.css when the program is built. They are
// constructed stylesheets, adopted by the document after its own: a page's
// content security policy governs <style> elements but not these. The sites'
// own adjustments are no part of this script: the window gives each to the
// documents of its hosts alone, from their first paint.
window.addEventListener('DOMContentLoaded', () => {
  const contentCSS = String.raw`@content.css@`;
  const topPaddingCSS = String.raw`@top_padding.css@`;

  function addStyle(css) {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(css);
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  }

  addStyle(contentCSS);
  // Only a Mac's transparent title bar lets the page reach the window's top
  // edge; the configured user agent may name another system, so ask the platform.
  const isMac = navigator.platform.toUpperCase().includes('MAC');
  if (window.lumoWindowTitleTransparent && isMac) addStyle(topPaddingCSS);
});
