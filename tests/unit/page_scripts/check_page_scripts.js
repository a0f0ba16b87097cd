// Static checks of the page-script bundle as it is compiled into the program:
// every script parses as a classic script, every stylesheet parses, and the
// style script carries both stylesheets. (That the browser keeps every rule,
// and that the hiding rules hide, the window tests check in the web view.)
//
// Usage: node check_page_scripts.js <source dir> <built style.js>
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const postcss = require('postcss');

const [sourceDir, builtStyle] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');

const scripts = {
  'dialog.js': read(path.join(sourceDir, 'dialog.js')),
  'event.js': read(path.join(sourceDir, 'event.js')),
  'style.js': read(builtStyle),
};
for (const [name, text] of Object.entries(scripts)) {
  assert.doesNotThrow(() => new vm.Script(text, { filename: name }), `${name} does not parse`);
}

for (const name of ['content.css', 'top_padding.css']) {
  const css = read(path.join(sourceDir, name));
  assert.doesNotThrow(() => postcss.parse(css, { from: name }), `${name} does not parse`);
  assert.ok(scripts['style.js'].includes(`String.raw\`${css}\``), `style.js does not carry ${name}`);
}
console.log('page scripts: all checks passed');
