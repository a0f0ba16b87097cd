// The go-to-URL dialog and the toast notice. Both need the body, so they are
// built at DOMContentLoaded; showUrlModal and lumoToast exist from then on.
// Pages with strict content security policies refuse <style> elements, style
// attributes in markup and HTML parsed from strings, and report each refusal
// to the page: so the look comes from a constructed stylesheet (dialog.css,
// filled in when the program is built), which no policy governs, and every
// element is made with createElement and textContent.
document.addEventListener('DOMContentLoaded', () => {
  const dialogCSS = String.raw`@dialog.css@`;
  const toastShownMs = 3000;
  const toastFadeSeconds = 0.5;

  function element(tagName, properties, children = []) {
    const made = document.createElement(tagName);
    Object.assign(made, properties);
    made.append(...children);
    return made;
  }

  const sheet = new CSSStyleSheet();
  sheet.replaceSync(dialogCSS);
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];

  const label = element('label', { htmlFor: 'lumoUrlInput', textContent: 'Enter URL to navigate anywhere' });
  const input = element('input', { type: 'text', id: 'lumoUrlInput' });
  const submit = element('button', { id: 'lumoUrlSubmit', textContent: 'Submit' });
  const close = element('button', { id: 'lumoUrlClose', textContent: 'Close' });
  const content = element('div', { className: 'lumo-modal-content' }, [label, input, submit, close]);
  const container = element('div', { className: 'lumo-modal-container' }, [content]);
  const modal = element('div', { id: 'lumoUrlModal', className: 'lumo-modal' }, [container]);
  document.body.appendChild(element('div', {}, [modal]));

  // The value goes to the location as typed, so a bare word resolves against
  // the current page the way a relative link would.
  function navigate() {
    const url = input.value;
    if (url) window.location.href = url;
  }

  submit.onclick = navigate;
  close.onclick = () => {
    modal.style.display = 'none';
  };
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') navigate();
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && modal.style.display === 'block') modal.style.display = 'none';
  });

  window.showUrlModal = () => {
    modal.style.display = 'block';
    input.focus();
  };

  // Notices stack in one column; it is made with the first and stays at the
  // end of the body.
  let stack = null;
  function noticeStack() {
    if (!stack || !stack.isConnected) {
      stack = element('div', { id: 'lumo-toasts' });
      document.body.appendChild(stack);
    }
    return stack;
  }

  // The message is shown as text: markup in it is not parsed.
  window.lumoToast = (msg) => {
    const toast = element('div', { className: 'lumo-toast', textContent: String(msg) });
    noticeStack().appendChild(toast);
    setTimeout(() => {
      toast.style.transition = `transform ${toastFadeSeconds}s ease-in, opacity ${toastFadeSeconds}s ease-in`;
      toast.style.opacity = '0';
      setTimeout(() => toast.remove(), toastFadeSeconds * 1000);
    }, toastShownMs);
  };
});
