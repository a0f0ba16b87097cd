// Whether the page's focus is in a field the user types in; run in a world
// of its own, so that the page cannot answer in its stead. A frame counts as
// one: what has the focus inside another host's frame cannot be seen.
(() => {
  const element = document.activeElement;
  if (!element) return false;
  if (element.isContentEditable || ['textarea', 'iframe', 'frame'].includes(element.localName)) return true;
  // The input types that take no typing, as the page scripts' shortcuts know them.
  const untyped = JSON.parse(String.raw`@typing_inputs.json@`);
  return element.localName === 'input' && !untyped.includes(element.type);
})()
