// Adds the top-padding stylesheet, filled in from top_padding.css when the
// program is built. The content stylesheet needs no script: the window
// injects it into every document as a user style sheet, which no content
// security policy of a page can refuse.
window.addEventListener('DOMContentLoaded', () => {
  const topPaddingCSS = String.raw`@top_padding.css@`;

  // Only a Mac's transparent title bar lets the page reach the window's top
  // edge; the configured user agent may name another system, so ask the platform.
  const isMac = navigator.platform.toUpperCase().includes('MAC');
  if (window.lumoWindowTitleTransparent && isMac) {
    const style = document.createElement('style');
    style.textContent = topPaddingCSS;
    document.head.appendChild(style);
  }
});
