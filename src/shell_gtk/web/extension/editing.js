// Runs in the extension's own script world of every document, whatever its
// host: tells the web context once, as the document first focuses something
// the user types into (`report`), so that the program loads its spelling
// dictionary then, at idle, before the first word is finished. Focus that
// page scripts give counts (a composer focused for the user is typed into
// next); focus events that they make do not. Pages cannot reach this world
// to report or hide another document's editing.
(report) => {
  // The input types that take no typing, as the window knows them.
  const untyped = JSON.parse(String.raw`@typing_inputs.json@`);
  const typedIn = () => {
    if (document.designMode === 'on') return true;
    let focused = document.activeElement;
    while (focused && focused.shadowRoot && focused.shadowRoot.activeElement) {
      focused = focused.shadowRoot.activeElement;
    }
    if (!focused) return false;
    if (focused.isContentEditable || focused.localName === 'textarea') return true;
    return focused.localName === 'input' && !untyped.includes(focused.type);
  };
  // Focus events do not bubble, but the window sees each one, and its own, as
  // they go down: a document in design mode takes the focus as a whole.
  const focused = (event) => {
    if (!event.isTrusted || !typedIn()) return;
    window.removeEventListener('focus', focused, true);
    report();
  };
  window.addEventListener('focus', focused, true);
};
