// Static checks of the page-script bundle as it is compiled into the program:
// every script parses as a classic script, every stylesheet parses, and the
// scripts carry the stylesheets and the link rules spliced into them. (That the browser keeps every rule, and that the hiding rules
// hide, the window tests check in the web view.)
//
// Usage: node check_page_scripts.js <source dir> <build dir of the page scripts>
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const postcss = require('postcss');

const [sourceDir, builtDir] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');

const scripts = {
  'dialog.js': read(path.join(builtDir, 'dialog.js')),
  'event.js': read(path.join(builtDir, 'event.js')),
  'style.js': read(path.join(builtDir, 'style.js')),
};
for (const [name, text] of Object.entries(scripts)) {
  assert.doesNotThrow(() => new vm.Script(text, { filename: name }), `${name} does not parse`);
}

// The sites' stylesheets are checked by the build too (src/tools/site_styles.py); a
// second parser here keeps that check honest.
const siteSheets = fs.readdirSync(path.join(sourceDir, 'sites')).filter((name) => name.endsWith('.css'))
  .map((name) => path.join('sites', name));
for (const name of ['content.css', 'top_padding.css', 'dialog.css', ...siteSheets]) {
  const css = read(path.join(sourceDir, name));
  assert.doesNotThrow(() => postcss.parse(css, { from: name }), `${name} does not parse`);
}
const splices = [
  ['dialog.js', 'dialog.css'],
  ['style.js', 'content.css'],
  ['style.js', 'top_padding.css'],
  ['event.js', 'link_rules.json'],
  ['event.js', '../shell_gtk/window/typing_inputs.json'],
];
for (const [script, spliced] of splices) {
  const text = read(path.join(sourceDir, spliced));
  assert.ok(scripts[script].includes(`String.raw\`${text}\``), `${script} does not carry ${spliced}`);
}
// The sites' adjustments go to their own hosts' documents apart from the page scripts.
assert.ok(!scripts['style.js'].includes('site_styles'), 'style.js carries the sites\' adjustments');
const rules = JSON.parse(read(path.join(sourceDir, 'link_rules.json')));
assert.equal(rules.fileExtensions.length, 56, 'link_rules.json does not list the 56 file extensions');
console.log('page scripts: all checks passed');
