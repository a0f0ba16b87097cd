// Adds the site stylesheets. The first two texts below are filled in from
// content.css and top_padding.css when the program is built; the third, the
// sites' own adjustments with the hosts each was written for (sites/ and the
// configuration's site_styles.json), when the window is built. They are
// constructed stylesheets, adopted by the document after its own: a page's
// content security policy governs <style> elements but not these.
window.addEventListener('DOMContentLoaded', () => {
  const contentCSS = String.raw`@content.css@`;
  const topPaddingCSS = String.raw`@top_padding.css@`;
  const siteStyles = JSON.parse(String.raw`@site_styles@`);

  function addStyle(css) {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(css);
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  }

  // "*.example.com" is every host below example.com; any other entry is one host.
  const host = window.location.hostname;
  const isFor = (pattern) => (pattern.startsWith('*.') ? host.endsWith(pattern.slice(1)) : host === pattern);

  addStyle(contentCSS);
  for (const site of siteStyles) {
    if (site.hosts.some(isFor)) addStyle(site.css);
  }
  // Only a Mac's transparent title bar lets the page reach the window's top
  // edge; the configured user agent may name another system, so ask the platform.
  const isMac = navigator.platform.toUpperCase().includes('MAC');
  if (window.lumoWindowTitleTransparent && isMac) addStyle(topPaddingCSS);
});
