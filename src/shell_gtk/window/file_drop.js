// Runs in the window's isolated world, in every frame. WebKitGTK gives a page
// none of the files dragged in from another program: their drag events list
// only "text/uri-list" and "text/html", with the addresses hidden, and no
// "Files". This hands the page those events again with the files in them,
// as a browser does: while such a drag is over the page, the page's own
// events carry a stand-in file (so that a drop zone sees "Files" and takes
// the drop), and the drop carries the files themselves, which the window
// reads for the drop the user made, and only for that one.
(() => {
  const handler = webkit.messageHandlers.fileDrop;
  const relayed = new WeakSet();

  // What WebKit lists for a drag of files, whose addresses it hides: a drag of
  // a link lists its text too.
  const draggingFiles = (transfer) => {
    const types = [...transfer.types];
    return types.includes('text/uri-list') && !types.includes('Files') && !types.includes('text/plain');
  };

  const copy = (event, dataTransfer) => {
    const copied = new DragEvent(event.type, {
      bubbles: event.bubbles, cancelable: event.cancelable, composed: event.composed,
      clientX: event.clientX, clientY: event.clientY, screenX: event.screenX, screenY: event.screenY,
      ctrlKey: event.ctrlKey, shiftKey: event.shiftKey, altKey: event.altKey, metaKey: event.metaKey,
      button: event.button, buttons: event.buttons, relatedTarget: event.relatedTarget, dataTransfer,
    });
    relayed.add(copied);
    return copied;
  };

  // The window sends the bytes as base64 text.
  const bytesOf = (base64) => {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(base64);
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let at = 0; at < text.length; at += 1) bytes[at] = text.charCodeAt(at);
    return bytes;
  };

  const standIn = () => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([], 'file'));
    return transfer;
  };

  const relay = (event) => {
    if (!event.isTrusted || relayed.has(event) || !event.dataTransfer || !draggingFiles(event.dataTransfer)) return;
    event.stopImmediatePropagation();
    const { target } = event;
    if (event.type !== 'drop') {
      const transfer = standIn();
      const effect = event.dataTransfer.dropEffect;
      transfer.dropEffect = effect;
      if (!target.dispatchEvent(copy(event, transfer))) event.preventDefault();
      // WebKit's own choice stands unless the page made one.
      if (transfer.dropEffect !== effect) event.dataTransfer.dropEffect = transfer.dropEffect;
      return;
    }
    // The drop is taken here: the page gets it once the files are read.
    event.preventDefault();
    handler.postMessage('files').then((files) => {
      const transfer = new DataTransfer();
      for (const file of files || []) {
        const bytes = bytesOf(file.data);
        transfer.items.add(new File([bytes], file.name, { type: file.type, lastModified: file.lastModified }));
      }
      target.dispatchEvent(copy(event, transfer));
    });
  };

  for (const type of ['dragenter', 'dragover', 'dragleave', 'drop']) window.addEventListener(type, relay, true);
})();
