// Static checks of the page-script bundle as it is compiled into the program:
// every script parses as a classic script, the style script carries both
// stylesheets, and the stylesheets hold the number of rules the bundle is
// built around (rules inside @media blocks count, the blocks themselves not).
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

const expectedRules = { 'content.css': 49, 'top_padding.css': 25 };
for (const [name, expected] of Object.entries(expectedRules)) {
  const css = read(path.join(sourceDir, name));
  let rules = 0;
  postcss.parse(css, { from: name }).walkRules(() => {
    rules += 1;
  });
  assert.equal(rules, expected, `${name} has ${rules} rules`);
  assert.ok(scripts['style.js'].includes(`String.raw\`${css}\``), `style.js does not carry ${name}`);
}
console.log('page scripts: all checks passed');
