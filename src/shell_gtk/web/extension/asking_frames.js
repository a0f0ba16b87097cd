// Runs in the page's own world of every document before any of the page's
// scripts, from the program's web process extension. WebKit does not tell the
// program which document asks for notifications or the clipboard, whose
// permission query it answers, or which one clicks a link by script (a file
// a data: link saves), so each such call is put between two reports of the
// calling document (`announce`, which knows the document's origin itself): a
// request that arrives between them is that document's. Page code cannot
// reach `announce`, and what it
// changes later (Reflect, Object) does not change what this captured.
(announce) => {
  const apply = Reflect.apply;
  const describe = Object.getOwnPropertyDescriptor;
  const define = Object.defineProperty;

  const setTimeoutOf = (global, task) => apply(timer, global, [task, 0]);
  const timer = self.setTimeout;

  // `asks(target, args)`: whether the call asks at all; `known(args)`: an
  // answer that needs no asking, as {answer}, else undefined.
  function wrap(owner, name, kind, asks, known) {
    const descriptor = owner ? describe(owner, name) : undefined;
    if (!descriptor || typeof descriptor.value !== 'function') return;
    const original = descriptor.value;
    const wrapped = {
      [name](...args) {
        const answered = known === undefined ? undefined : known(args);
        if (answered !== undefined) return answered.answer;
        const asking = asks === undefined || asks(this, args);
        if (asking) announce(kind, true);
        try {
          return apply(original, this, args);
        } finally {
          if (asking) announce(kind, false);
        }
      },
    }[name];
    define(owner, name, { value: wrapped, writable: descriptor.writable, enumerable: descriptor.enumerable,
      configurable: descriptor.configurable });
  }

  // WebKit answers a request made outside the user's input "denied" without
  // asking, even for an origin the program has allowed already: an origin
  // whose remembered answer WebKit holds gets that answer at any time, as
  // Notification.permission says it, and only the others ask.
  // A page that changes Notification.permission only misleads itself: what
  // it may show is still WebKit's to say.
  const notification = self.Notification;
  const read = Reflect.get;
  const PromiseType = Promise;
  wrap(notification, 'requestPermission', 'notifications', undefined, (args) => {
    const known = read(notification, 'permission');
    if (known !== 'granted') return undefined;
    const callback = args[0];
    return {
      answer: new PromiseType((resolve) => {
        resolve(known);
        if (typeof callback === 'function') setTimeoutOf(self, () => callback(known));
      }),
    };
  });
  // WebKit names the top document's origin for a frame's query: announced,
  // it is answered for the frame's own.
  wrap(self.Permissions ? self.Permissions.prototype : undefined, 'query', 'permission-query');
  const clipboard = self.Clipboard ? self.Clipboard.prototype : undefined;
  wrap(clipboard, 'readText', 'clipboard-read');
  wrap(clipboard, 'read', 'clipboard-read');
  wrap(self.Document ? self.Document.prototype : undefined, 'execCommand', 'clipboard-read',
    (target, args) => args[0] === 'paste');
  // A link clicked by script, and a click event a script sends to one.
  const Anchor = self.HTMLAnchorElement;
  const Click = self.MouseEvent;
  const isAnchor = (target) => Anchor !== undefined && target instanceof Anchor;
  wrap(self.HTMLElement ? self.HTMLElement.prototype : undefined, 'click', 'link', isAnchor);
  wrap(self.EventTarget ? self.EventTarget.prototype : undefined, 'dispatchEvent', 'link',
    (target, args) => isAnchor(target) && Click !== undefined && args[0] instanceof Click);
};
