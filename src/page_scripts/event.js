// Keyboard shortcuts, the per-site page zoom, the drag strip, and the
// interception of links, script-made downloads and pop-ups. Everything lives
// in this function's scope; the names pages may rely on are put on the window
// at document start as ordinary properties, which a site's own top-level
// declaration of the same name may shadow or replace without an error.
// Everything that touches the document or the page bridge is installed at
// DOMContentLoaded: the shortcuts in every document, the rest only where
// there is a bridge.

(() => {
  const shortcuts = {
    ArrowUp: () => window.scrollTo(0, 0),
    ArrowDown: () => window.scrollTo(0, document.body.scrollHeight),
    '[': () => window.history.back(),
    ']': () => window.history.forward(),
    r: () => window.location.reload(),
    '-': () => zoomOut(),
    '=': () => zoomIn(),
    '+': () => zoomIn(),
    0: () => setZoom('100%'),
  };

  // The zoom is a percentage string such as "110%", kept per site under the
  // local-storage key "htmlZoom". The window shows the top document's stored
  // zoom as the web view's own zoom level, which keeps pointer events and
  // boxes in step (a CSS zoom on the root does not): it reads the value as
  // each document starts, and again on the "lumoZoom" event.
  function setZoom(zoom) {
    window.localStorage.setItem('htmlZoom', zoom);
    window.dispatchEvent(new Event('lumoZoom'));
  }

  // The key lives in the site's own storage and may hold anything; a value that
  // does not begin with a number steps from the default like an empty one.
  function zoomCommon(zoomChange) {
    const stored = window.localStorage.getItem('htmlZoom');
    const current = Number.isNaN(parseInt(stored, 10)) ? '100%' : stored;
    setZoom(zoomChange(current));
  }

  function zoomIn() {
    zoomCommon((zoom) => `${Math.min(parseInt(zoom, 10) + 10, 200)}%`);
  }

  function zoomOut() {
    zoomCommon((zoom) => `${Math.max(parseInt(zoom, 10) - 10, 30)}%`);
  }

  function handleShortcut(event) {
    if (Object.hasOwn(shortcuts, event.key)) {
      event.preventDefault();
      shortcuts[event.key]();
    }
  }

  // Shows the kept zoom again; the window itself shows it as each document
  // starts.
  function setDefaultZoom() {
    const zoom = window.localStorage.getItem('htmlZoom');
    if (zoom) setZoom(zoom);
  }

  // The file extensions and the no-download hosts are shared with the
  // window's navigation policy, which decides what a followed link gives;
  // the external-link hosts are the page scripts' alone.
  const linkRules = JSON.parse(String.raw`@link_rules.json@`);

  function isDownloadLink(url) {
    return new RegExp(`\\.(${linkRules.fileExtensions.join('|')})$`, 'i').test(url);
  }

  // The RFC Editor publishes its documents as .txt and .xml pages that are read
  // in the window, not saved.
  function externalDownLoadLink() {
    return linkRules.noDownloadHosts.includes(window.location.hostname);
  }

  // Sites that are lists of links to other sites (Hacker News): those links
  // belong in the browser, whatever their target.
  function externalTargetLink() {
    return linkRules.externalLinkHosts.includes(window.location.hostname);
  }

  function getFilenameFromUrl(url) {
    const { pathname } = new URL(url);
    return pathname.slice(pathname.lastIndexOf('/') + 1);
  }

  Object.assign(window, {
    setZoom,
    zoomCommon,
    zoomIn,
    zoomOut,
    handleShortcut,
    setDefaultZoom,
    isDownloadLink,
    externalDownLoadLink,
    externalTargetLink,
    getFilenameFromUrl,
  });

  // Keys with an editing meaning in a text field: there they are the field's.
  // The input types that take no typing are the window's list too.
  const untypedInputs = JSON.parse(String.raw`@typing_inputs.json@`);
  const editingKeys = new Set(['ArrowUp', 'ArrowDown', '[', ']']);

  function focusIsEditable() {
    let focused = document.activeElement;
    while (focused && focused.shadowRoot && focused.shadowRoot.activeElement) {
      focused = focused.shadowRoot.activeElement;
    }
    if (!focused) return false;
    if (focused.isContentEditable || focused instanceof HTMLTextAreaElement) return true;
    return focused instanceof HTMLInputElement && !untypedInputs.includes(focused.type);
  }

  // A key the page handled on its way down (its keydown's default action
  // cancelled, as a terminal or an editor does) stays the page's. The
  // keydown is kept from the window's capture phase, so that the flag read at
  // the key's release is the one the whole dispatch left.
  function installShortcuts() {
    const userAgent = navigator.userAgent;
    const ctrlIsCommand = /windows|linux/i.test(userAgent);
    const metaIsCommand = /macintosh|mac os x/i.test(userAgent);
    const pressed = new Map();
    window.addEventListener('keydown', (event) => pressed.set(event.code, event), true);
    document.addEventListener('keyup', (event) => {
      const press = pressed.get(event.code);
      pressed.delete(event.code);
      if ((press && press.defaultPrevented) || event.defaultPrevented) return;
      if (editingKeys.has(event.key) && focusIsEditable()) return;
      if (ctrlIsCommand && event.ctrlKey) handleShortcut(event);
      if (metaIsCommand && event.metaKey) handleShortcut(event);
    });
  }

  document.addEventListener('DOMContentLoaded', () => {
    // The shortcuts need no bridge: on another host's page, where the bridge
    // is missing, they are the way back.
    installShortcuts();
    const bridge = window.lumoBridge;
    if (!bridge) return;
    const blobRegister = new Map();

    // Bridge calls are fire-and-forget: the native side reports a download's
    // outcome as toasts, and a refused call leaves the page nothing to do.
    function quietly(result) {
      Promise.resolve(result).catch(() => {});
    }

    function invoke(cmd, args) {
      quietly(bridge.invoke(cmd, args));
    }

    function buildDragStrip() {
      const strip = document.createElement('div');
      strip.id = 'pack-top-dom';
      document.body.appendChild(strip);
      const dom = document.getElementById('pack-top-dom');
      dom.addEventListener('touchstart', () => {
        quietly(bridge.startDragging());
      });
      dom.addEventListener('mousedown', (event) => {
        event.preventDefault();
        // The second press of a double click belongs to the full-screen toggle.
        if (event.buttons === 1 && event.detail !== 2) quietly(bridge.startDragging());
      });
      dom.addEventListener('dblclick', () => {
        quietly(bridge.isFullscreen().then((fullscreen) => bridge.setFullscreen(!fullscreen)));
      });
    }

    function isExternalLink(url) {
      return new URL(url).host !== window.location.host;
    }

    function isSpecialDownload(url) {
      return url.startsWith('blob') || url.startsWith('data');
    }

    // A place in the document the page shows already: never a file to save.
    function isInDocument(url) {
      const here = new URL(window.location.href);
      const there = new URL(url);
      here.hash = '';
      there.hash = '';
      return here.href === there.href;
    }

    function handleExternalLink(event, url) {
      event.preventDefault();
      quietly(bridge.openOutside(url));
    }

    function handleDownloadLink(event, url, filename) {
      event.preventDefault();
      invoke('download_file', { params: { url, filename } });
    }

    function anchorFilename(anchor, url) {
      return anchor.download || getFilenameFromUrl(url);
    }

    function detectAnchorElementClick(event) {
      const anchor = event.target instanceof Element ? event.target.closest('a') : null;
      if (!(anchor instanceof HTMLAnchorElement) || !anchor.href) return;
      const absolute = new URL(anchor.href).href;
      const filename = anchorFilename(anchor, absolute);
      const newWindow = anchor.target === '_blank' || anchor.target === '_new';
      if (isExternalLink(absolute) && (newWindow || externalTargetLink())) {
        handleExternalLink(event, absolute);
        return;
      }
      // The link's target stays as the page gave it: a frame's name, _top and
      // _parent go where they say, and a new window of this host opens in a
      // window of the app.
      // Only a download name says "save" before the response does. A link
      // whose address looks like a file, and a Command or Ctrl click, are
      // followed: the window's navigation policy saves what turns out to be
      // a file and shows what turns out to be a page.
      if (anchor.download && !externalDownLoadLink() && !isSpecialDownload(absolute) && !isInDocument(absolute)) {
        handleDownloadLink(event, absolute, filename);
      }
    }

    // The register of the page's object URLs. An entry goes when the page
    // revokes its URL, so a page that makes and revokes many keeps no object
    // alive; a save already under way has its data with the web view by then.
    function collectUrlToBlobs() {
      const createObjectURL = URL.createObjectURL;
      const revokeObjectURL = URL.revokeObjectURL;
      window.blobToUrlCaches = blobRegister;
      URL.createObjectURL = function (object) {
        const url = createObjectURL.call(URL, object);
        blobRegister.set(url, object);
        return url;
      };
      URL.revokeObjectURL = function (url) {
        blobRegister.delete(String(url));
        return revokeObjectURL.call(URL, url);
      };
    }

    // Script-made files are saved by the web view's own download, which streams
    // them to disk; the program names and announces the file. The web view
    // takes the file name only from the anchor's download attribute, so the
    // name goes there for the length of this click.
    function saveThroughWebView(anchor, filename) {
      if (anchor.download) return;
      const previous = anchor.getAttribute('download');
      anchor.setAttribute('download', filename);
      setTimeout(() => {
        if (previous === null) anchor.removeAttribute('download');
        else anchor.setAttribute('download', previous);
      });
    }

    // Sees anchors that a script creates and clicks without ever putting them
    // into the document, which the document's click handler never sees.
    function detectDownloadByCreateAnchor() {
      const createElement = document.createElement;
      document.createElement = function (tagName, ...rest) {
        const element = createElement.call(this, tagName, ...rest);
        if (tagName !== 'a') return element;
        element.addEventListener(
          'click',
          (event) => {
            const url = element.href;
            if (!url) return;
            // Every blob: address goes to the web view, also one that the
            // register never saw (made before DOMContentLoaded) or no longer
            // holds: the web view saves what it still has and reports a
            // failure for what it has not, where opening it outside could
            // only be refused.
            if (url.startsWith('blob:') || url.startsWith('data:')) {
              saveThroughWebView(element, anchorFilename(element, url));
            } else if (event.defaultPrevented) {
              // The document's click handler has already saved or opened this link.
            } else if (element.host !== window.location.host) {
              // One to this host is followed instead: the window's navigation
              // policy saves it if it turns out to be a file.
              handleExternalLink(event, url);
            }
          },
          true,
        );
        return element;
      };
    }

    // New windows open in windows of the app: a sized pop-up (a sign-in flow,
    // whose page reports back to its opener), a page of this host, and a
    // window without an address, whose first page the native side follows.
    // An unsized window of another host is a page for the browser, and only
    // on the user's action, as browsers block pop-ups.
    function rewriteWindowOpen() {
      const open = window.open;
      window.open = function (url, name, features) {
        const sized = /height=|width=/.test(features ?? '');
        const address = url === undefined || url === null ? '' : String(url);
        if (name !== 'AppleAuthentication' && !sized && address !== '' && address !== 'about:blank') {
          const base = window.location.origin + window.location.pathname;
          const absolute = new URL(address, base);
          if (absolute.hostname !== window.location.hostname) {
            if (navigator.userActivation.isActive) quietly(bridge.openOutside(absolute.href));
            return null;
          }
        }
        return open.call(window, url, name, features);
      };
    }

    buildDragStrip();
    document.addEventListener('click', detectAnchorElementClick, true);
    collectUrlToBlobs();
    detectDownloadByCreateAnchor();
    rewriteWindowOpen();
    // Key presses of an input-method composition (key code 229) must not reach
    // the page's handlers: the Enter that confirms a composition is not a submit.
    document.addEventListener(
      'keydown',
      (event) => {
        if (event.keyCode === 229) event.stopPropagation();
      },
      true,
    );
  });
})();
