// Runs in the extension's own script world of every document, whatever its
// host: tells the document's web view of each key or button press of the
// user in the document, once per press (`report`, which knows the document's
// origin itself). Events that page scripts make are not trusted and not
// reported, and pages cannot reach this world to claim another document's
// input as theirs.
(report) => {
  const pressed = (event) => {
    if (event.isTrusted && !event.repeat) report();
  };
  for (const type of ['keydown', 'pointerdown']) {
    window.addEventListener(type, pressed, true);
  }
};
