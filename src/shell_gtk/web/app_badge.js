// navigator.setAppBadge and navigator.clearAppBadge in documents that have
// the page bridge: the count goes to the program's launcher entry.
(() => {
  const bridge = window.lumoBridge;
  if (!bridge || 'setAppBadge' in Navigator.prototype) return;
  const send = (count) => bridge.invoke('set_app_badge', { count }).then(() => undefined);
  const methods = {
    // The count is converted as WebIDL's [EnforceRange] unsigned long long;
    // no count sets a badge without a number.
    async setAppBadge(contents) {
      if (contents === undefined) return send(null);
      const count = Math.trunc(Number(contents));
      if (!Number.isFinite(count) || count < 0 || count > Number.MAX_SAFE_INTEGER) {
        throw new TypeError('setAppBadge: the count must be a whole number from 0 to 2^53 - 1');
      }
      return send(count);
    },
    async clearAppBadge() {
      return send(0);
    },
  };
  for (const name of Object.keys(methods)) {
    Object.defineProperty(Navigator.prototype, name, { value: methods[name], writable: true, configurable: true });
  }
})();
