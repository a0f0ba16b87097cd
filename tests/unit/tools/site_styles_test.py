"""The build step that checks the site style adjustments and writes their
table (src/tools/site_styles.py): what it refuses, with the file and place,
and what it writes."""

import contextlib
import io
import json
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent.parent
sys.path.insert(0, str(ROOT / "src" / "tools"))
import site_styles  # noqa: E402

GOOD = ".banner {\n  display: none;\n}\n"

# Stylesheets the browser keeps as written.
PARSING = [
    "",
    "a { color: red }",
    "a{color:red;;}",
    "@media only screen and (min-width: 1000px) { main[role=\"main\"] { align-items: center } }",
    "@supports (display: grid) { @media print { a { b: c } } }",
    "@import url(x.css);\n@charset \"utf-8\";",
    "a { &:hover { color: red } @media (min-width: 1px) { color: blue } }",
    "a[title=\"}{\"] { content: \"\\\"}\" }",
    "a { background: url(data:image/png;base64,AAAA) }",
    "a { --shape: { x: y }; color: var(--shape) }",
    "@keyframes spin { from { rotate: 0deg } 50% { rotate: 180deg } to { rotate: 360deg } }",
    "/* a comment { */ a { b: c !important }",
    "@font-face { font-family: x; src: local(x) }",
]
# Stylesheets that do not parse, with the line, the column and what is said.
NOT_PARSING = [
    ("a { color: red", (1, 3), "the '{' opened here is not closed"),
    ("a {\n  color red;\n}", (2, 3), "'color' where a declaration such as 'color: red' belongs"),
    ("a { color: ; }", (1, 5), "the declaration of color has no value"),
    ("a,\nb, { c: d }", (1, 1), "a rule with an empty selector"),
    ("{ c: d }", (1, 1), "a rule with an empty selector"),
    ("a { b: c } }", (1, 12), "a '}' that closes nothing"),
    ("a { b: calc(1px + 2px }", (1, 23), "a '}' where the '(' opened at line 1, column 12 should close"),
    ("a { b: \"c }", (1, 8), "a string is not closed"),
    ("a { b: \"c\n\" }", (1, 8), "a string runs to the end of its line"),
    ("a { b: c } /* d", (1, 12), "a comment is not closed"),
    ("a { b: url(x y) }", (1, 8), "a url( ) that is not closed"),
    ("@mdia (min-width: 1px) { a { b: c } }", (1, 1), "an @mdia rule here, which the browser does not keep"),
    ("@media (min-width: 1px) { a { b: c }", (1, 25), "the '{' opened here is not closed"),
    ("a { b: c }\nd", (2, 1), "a rule that ends without its '{' block"),
    ("a { @import url(x.css); }", (1, 5), "an @import rule here"),
    ("@ a { b: c }", (1, 1), "an '@' without the name of a rule"),
]


class StylesheetTest(unittest.TestCase):
    def test_stylesheets_the_browser_keeps_as_written_parse(self):
        for css in PARSING:
            with self.subTest(css=css):
                site_styles.check_stylesheet(css)

    def test_other_stylesheets_are_refused_with_the_place(self):
        for css, place, message in NOT_PARSING:
            with self.subTest(css=css):
                with self.assertRaises(site_styles.Invalid) as refused:
                    site_styles.check_stylesheet(css)
                self.assertEqual(refused.exception.place, place)
                self.assertIn(message, str(refused.exception))


class FolderTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="site-styles-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def write(self, files):
        for name, text in files.items():
            path = self.folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(text if isinstance(text, bytes) else text.encode())

    def run_step(self, *folders):
        """(exit status, what it printed, the table, the depfile) of the build step."""
        out, depfile = self.folder / "out" / "table.json", self.folder / "out" / "table.json.d"
        out.parent.mkdir(exist_ok=True)
        printed = io.StringIO()
        with contextlib.redirect_stderr(printed):
            status = site_styles.main([str(out), str(depfile), *map(str, folders)])
        return status, printed.getvalue(), out, depfile

    def test_a_folder_that_fails_the_build(self):
        manifest = site_styles.MANIFEST
        cases = [
            ({"a.css": GOOD}, "a.css: a stylesheet with no hosts: name it"),
            ({manifest: '{"a.css": ["a.example"]}', "a.css": GOOD, "b.css": GOOD}, "b.css: a stylesheet with no hosts"),
            ({manifest: '{"a.css": []}', "a.css": GOOD}, "a.css must have a list of at least one host"),
            ({manifest: '{"a.css": "a.example"}', "a.css": GOOD}, "a.css must have a list of at least one host"),
            ({manifest: '{"a.css": ["GitHub.com"]}', "a.css": GOOD}, 'the host "GitHub.com" is not a host name'),
            ({manifest: '{"a.css": ["https://a.example/"]}', "a.css": GOOD}, "is not a host name"),
            ({manifest: '{"a.css": ["a.*.example"]}', "a.css": GOOD}, "is not a host name"),
            ({manifest: '{"a.css": [7]}', "a.css": GOOD}, "the host 7 is not a host name"),
            ({manifest: '{"a.css": ["a.example"], "a.css": ["b.example"]}', "a.css": GOOD}, "a.css is named twice"),
            ({manifest: '["a.css"]', "a.css": GOOD}, "must be an object naming each stylesheet"),
            ({manifest: '{"a.css": ["a.example"]', "a.css": GOOD}, "not a JSON document"),
            ({manifest: '{"missing.css": ["a.example"]}'}, "missing.css: cannot read it: No such file"),
            ({manifest: '{"a.css": ["a.example"]}', "a.css": "a {\n  b c;\n}"}, "a.css:2:3: 'b' where a declaration"),
            ({manifest: '{"a.css": ["a.example"]}', "a.css": b"p { content: '\xe9' }"}, "a.css: is not UTF-8 text"),
        ]
        for files, message in cases:
            with self.subTest(files=files):
                shutil.rmtree(self.folder)
                self.write(files)
                with self.assertRaises(site_styles.Invalid) as refused:
                    site_styles.read_folder(self.folder)
                self.assertIn(message, str(refused.exception))
                status, printed, _, _ = self.run_step(self.folder)
                self.assertEqual(status, 1)
                self.assertTrue(printed.startswith("error: ") and message in printed, printed)

    def test_the_table_of_all_folders_in_order(self):
        css = "a::after { content: \"`${x}` \\\\ \u00e9\" }\n"
        self.write({
            "own/" + site_styles.MANIFEST: '{"b.css": ["b.example", "*.c.example"], "../shared/a.css": ["[::1]"]}',
            "own/b.css": css, "shared/a.css": GOOD, "none/lumo.json": "{}"})
        status, printed, out, depfile = self.run_step(self.folder / "none", self.folder / "own")
        self.assertEqual((status, printed), (0, ""))
        text = out.read_text()
        # The stylesheets as written, every declaration important.
        self.assertEqual(json.loads(text), [
            {"hosts": ["b.example", "*.c.example"], "css": css.replace('" }', '" !important }')},
            {"hosts": ["[::1]"], "css": GOOD.replace("none;", "none !important;")}])
        read = depfile.read_text()
        for path in ("own/b.css", "shared/a.css", "own/" + site_styles.MANIFEST, "none"):
            self.assertIn(str((self.folder / path).resolve()), read)

    def test_every_declaration_of_a_style_rule_is_made_important(self):
        cases = {
            "a { color: red; margin: 0 !important }": "a { color: red !important; margin: 0 !important }",
            "a{b:c!important;d:e ! important}": "a{b:c!important;d:e ! important}",
            "@media (min-width: 1px) { a { b: c } }": "@media (min-width: 1px) { a { b: c !important } }",
            "a { --size: 1px; b: url(x.png) }": "a { --size: 1px; b: url(x.png) !important }",
            "a { b: c; &:hover { d: e } }": "a { b: c !important; &:hover { d: e !important } }",
            # Importance is not allowed in these, and would drop the declaration.
            "@keyframes k { from { opacity: 0 } }": "@keyframes k { from { opacity: 0 } }",
            "@font-face { font-family: f }": "@font-face { font-family: f }",
        }
        for css, made in cases.items():
            with self.subTest(css):
                self.assertEqual(site_styles.important(css), made)

    def test_the_sites_adjustments_of_the_program_pass(self):
        table, _ = site_styles.read_folder(ROOT / "src" / "page_scripts" / "sites")
        self.assertTrue(all(hosts for hosts, _ in table))


if __name__ == "__main__":
    unittest.main()
