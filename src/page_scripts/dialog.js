// The go-to-URL dialog and the toast notice. Both need the body, so they are
// built at DOMContentLoaded; showUrlModal and lumoToast exist from then on.
document.addEventListener('DOMContentLoaded', () => {
  const modalHtml = `
    <div id="lumoUrlModal" class="lumo-modal">
      <div class="lumo-modal-container">
        <div class="lumo-modal-content">
          <label for="lumoUrlInput">Enter URL to navigate anywhere</label>
          <input type="text" id="lumoUrlInput" />
          <button id="lumoUrlSubmit">Submit</button>
          <button id="lumoUrlClose">Close</button>
        </div>
      </div>
    </div>
  `;

  const modalStyle = `
    .lumo-modal {
      display: none;
      position: fixed;
      z-index: 1000;
      left: 0;
      top: 0;
      width: 100%;
      height: 100%;
      background-color: rgba(0, 0, 0, 0.4);
    }

    .lumo-modal-container {
      display: flex;
      align-items: center;
      justify-content: center;
      width: 100%;
      height: 100%;
    }

    .lumo-modal-content {
      background-color: #fff;
      padding: 20px;
      border-radius: 10px;
      width: 80%;
      max-width: 400px;
      font-size: 14px;
      box-shadow: 0 4px 6px rgba(0, 0, 0, 0.1), 0 1px 3px rgba(0, 0, 0, 0.08);
    }

    .lumo-modal-content label {
      display: block;
      color: #11182B;
      margin-bottom: 12px;
      font-weight: bold;
    }

    .lumo-modal-content input[type="text"] {
      width: 90%;
      padding: 8px;
      border: 1px solid #ccc;
      border-radius: 4px;
      font-size: 14px;
      margin-bottom: 12px;
      outline: none;
    }

    .lumo-modal-content button {
      background: #11182B;
      color: #FFF;
      padding: 6px 14px;
      border-radius: 4px;
      cursor: pointer;
      margin-right: 4px;
      font-size: 14px;
      border: 1px solid #11182B;
    }

    #lumoUrlClose {
      background: #fff;
      color: #11182B;
    }

    #lumoUrlInput {
      min-width: 320px;
      text-align: left;
      min-height: 30px;
    }
  `;

  const toastStyle =
    'max-width:60%;min-width: 80px;padding:0 12px;height: 32px;color: rgb(255, 255, 255);' +
    'line-height: 32px;text-align: center;border-radius: 8px;position: fixed; bottom:24px;' +
    'right: 28px;z-index: 999999;background: rgba(0, 0, 0,.8);font-size: 13px;';
  const toastShownMs = 3000;
  const toastFadeSeconds = 0.5;

  const wrapper = document.createElement('div');
  wrapper.innerHTML = modalHtml;
  document.body.appendChild(wrapper);

  const style = document.createElement('style');
  style.textContent = modalStyle;
  document.head.appendChild(style);

  const modal = document.getElementById('lumoUrlModal');
  const input = document.getElementById('lumoUrlInput');
  const submit = document.getElementById('lumoUrlSubmit');
  const close = document.getElementById('lumoUrlClose');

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

  // The message is HTML: the native side composes it, and markup in it renders.
  window.lumoToast = (msg) => {
    const toast = document.createElement('div');
    toast.innerHTML = msg;
    toast.setAttribute('style', toastStyle);
    document.body.appendChild(toast);
    setTimeout(() => {
      toast.style.transition = `transform ${toastFadeSeconds}s ease-in, opacity ${toastFadeSeconds}s ease-in`;
      toast.style.opacity = '0';
      setTimeout(() => toast.remove(), toastFadeSeconds * 1000);
    }, toastShownMs);
  };
});
