// Lint settings for the page scripts and the window tests' page fixtures
// (classic browser scripts whose top-level names are page globals) and for
// the Node tooling around them.
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  {
    files: ['src/page_scripts/**/*.js', 'tests/e2e/fixtures/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: globals.browser,
    },
    rules: {
      'no-unused-vars': ['error', { vars: 'local' }],
      'no-implicit-globals': 'off',
      eqeqeq: 'error',
      'no-var': 'error',
      'prefer-const': 'error',
    },
  },
  {
    files: ['eslint.config.js', 'tests/unit/**/*.js'],
    languageOptions: {
      sourceType: 'commonjs',
      globals: globals.node,
    },
  },
];
