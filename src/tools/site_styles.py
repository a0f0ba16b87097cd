#!/usr/bin/env python3
"""Site style adjustments: stylesheets that apply only on the hosts they were
written for.

A folder of them holds site_styles.json, an object that names each stylesheet
(a path relative to the folder) with the hosts it applies on:

    {"github.css": ["github.com"], "wikipedia.css": ["*.wikipedia.org"]}

A host is written as a page's address has it (lower case, an international
name in its xn-- form, an IPv6 address in brackets); "*.example.com" stands
for every host below example.com, not for example.com itself. Every .css file
in the folder must be named there with at least one host, and every named
stylesheet must parse: a stylesheet nobody can tell the site of applies
nowhere rather than everywhere, so it is refused.

As a build step:

    site_styles.py OUT DEPFILE FOLDER...

checks each folder (one without site_styles.json and without stylesheets adds
nothing) and writes OUT, the table of them all as JSON, [{"hosts": [...],
"css": "..."}, ...], for the window, which gives each stylesheet to the
documents of its hosts as a user stylesheet. A user stylesheet's declaration
gives way to any of the page's own unless it is important, so every
declaration of a style rule is made important in the table (those of
@keyframes and the like, where importance is not allowed, are left as they
are): an adjustment overrides the page as a stylesheet the page adopted last
did. DEPFILE names the files read, for the build tool. A failure prints "error: FILE:LINE:COLUMN:
what" and exits with status 1.
"""

import json
import re
import sys
from pathlib import Path

MANIFEST = "site_styles.json"

# The at-rules a browser keeps, by what their block holds.
RULE_LIST_AT_RULES = {"media", "supports", "container", "layer", "scope", "starting-style"}
DECLARATION_AT_RULES = {"font-face", "page", "property", "counter-style", "font-palette-values"}
KEYFRAMES_AT_RULES = {"keyframes", "-webkit-keyframes"}
STATEMENT_AT_RULES = {"import", "charset", "namespace", "layer"}

HOST_LABEL = r"[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?"
HOST = re.compile(rf"(?:\*\.)?{HOST_LABEL}(?:\.{HOST_LABEL})*|\[[0-9a-f:.]+\]")


class Invalid(Exception):
    """What is wrong, and where: (line, column) of a stylesheet, or None."""

    def __init__(self, message, place=None):
        super().__init__(message)
        self.place = place


class Token:
    """kind: one of "{}()[];:," for that character, "@" for an at-keyword (text: its name), "word" for the rest."""

    def __init__(self, kind, text, place, end=None):
        self.kind, self.text, self.place, self.end = kind, text, place, end


def tokens(css):
    """The stylesheet's tokens, comments and white space left out; strings,
    url() and escapes are taken whole, so their brackets do not count."""
    line, line_start, at = 1, 0, 0
    while at < len(css):
        start, place = at, (line, at - line_start + 1)
        char = css[at]
        kind = "word"
        if char in " \t\r\n\f":
            at, kind = at + 1, None
        elif css.startswith("/*", at):
            end = css.find("*/", at + 2)
            if end < 0:
                raise Invalid("a comment is not closed", place)
            at, kind = end + 2, None
        elif char in "\"'":
            at += 1
            while at < len(css) and css[at] != char:
                if css[at] == "\n":
                    raise Invalid("a string runs to the end of its line", place)
                at += 2 if css[at] == "\\" else 1
            if at >= len(css):
                raise Invalid("a string is not closed", place)
            at += 1
        elif re.match(r"url\(\s*[^\s\"')]", css[at:at + 64], re.I):
            end = css.find(")", at)
            if end < 0 or re.search(r"[\"'(\\]|\S\s+\S", css[at + 4:end].strip()):
                raise Invalid("a url( ) that is not closed, or that holds a quote, a bracket or a space", place)
            at = end + 1
        elif char in "{}()[];:,":
            at, kind = at + 1, char
        elif char == "@":
            match = re.match(r"@(-?[A-Za-z_][\w-]*)", css[at:at + 256])
            if not match:
                raise Invalid("an '@' without the name of a rule", place)
            at, kind = at + match.end(), "@"
        else:
            while at < len(css) and css[at] not in " \t\r\n\f\"'{}()[];:,@" and not css.startswith("/*", at):
                at += 2 if css[at] == "\\" else 1
        newlines = css.count("\n", start, at)
        if newlines:
            line, line_start = line + newlines, css.rindex("\n", start, at) + 1
        if kind:
            yield Token(kind, css[start + 1:at].lower() if kind == "@" else css[start:at], place, at)


CLOSER = {"{": "}", "(": ")", "[": "]"}


class Parser:
    """Reads a stylesheet as the browser's parser would and refuses what it
    would drop or read differently from how it is written."""

    def __init__(self, css):
        self.tokens = list(tokens(css))
        self.at = 0
        # Where " !important" goes: the ends of the declarations of style rules that lack it.
        self.unimportant_ends = []
        self.in_style_rules = True  # not within @keyframes, @font-face and the like

    def peek(self, kinds=None):
        """The next token (None at the end), or whether it is one of `kinds`."""
        token = self.tokens[self.at] if self.at < len(self.tokens) else None
        return token if kinds is None else token is not None and token.kind in kinds

    def take(self):
        token = self.peek()
        self.at += 1
        return token

    def component(self):
        """One token, or a bracketed block whole: its closing bracket must match."""
        token = self.take()
        if token.kind in "}])":
            raise Invalid(f"a '{token.kind}' that closes nothing", token.place)
        if token.kind in CLOSER:
            while not self.peek(CLOSER[token.kind]):
                inner = self.peek()
                if inner is None:
                    raise Invalid(f"the '{token.kind}' opened here is not closed", token.place)
                if inner.kind in "}])":
                    raise Invalid(f"a '{inner.kind}' where the '{token.kind}' opened at line {token.place[0]}, "
                                  f"column {token.place[1]} should close", inner.place)
                self.component()
            self.take()
        return token

    def until(self, stops):
        """The components up to (not including) the first of `stops` or the end."""
        taken = []
        while self.peek() is not None and not self.peek(stops):
            taken.append(self.component())
        return taken

    def rules(self):
        """Rules up to the end of the text or the '}' that ends a block."""
        while self.peek() is not None and not self.peek("}"):
            self.rule(in_style=False)

    def block(self, start, content):
        """A '{' block after a rule's prelude, whose contents `content` reads."""
        opener = self.take()
        if opener is None or opener.kind != "{":
            raise Invalid("a rule that ends without its '{' block", start.place)
        content()
        if self.take() is None:
            raise Invalid("the '{' opened here is not closed", opener.place)

    def rule(self, in_style):
        start = self.peek()
        if start.kind == "@":
            self.at_rule(self.take(), in_style)
            return
        selectors = [[]]
        for token in self.until("{;}"):
            if token.kind == ",":
                selectors.append([])
            else:
                selectors[-1].append(token)
        if not all(selectors):
            raise Invalid("a rule with an empty selector (a stray ','?), which the browser drops", start.place)
        self.block(start, self.declarations)

    def at_rule(self, start, in_style):
        name = start.text
        prelude = self.until("{;}")
        if name in STATEMENT_AT_RULES and not in_style and self.peek(";"):
            self.take()
        elif name in RULE_LIST_AT_RULES:
            self.block(start, self.declarations if in_style else self.rules)
        elif name in DECLARATION_AT_RULES:
            self.block(start, self.outside_style_rules(self.declarations))
        elif name in KEYFRAMES_AT_RULES and prelude:
            self.block(start, self.outside_style_rules(self.rules))
        else:
            raise Invalid(f"an @{name} rule here, which the browser does not keep", start.place)

    def outside_style_rules(self, content):
        """`content`, read as a block whose declarations cannot be important."""
        def read():
            outer, self.in_style_rules = self.in_style_rules, False
            content()
            self.in_style_rules = outer
        return read

    def declarations(self):
        """A style block: declarations "name: value" separated by ';', and nested rules."""
        while self.peek() is not None and not self.peek("}"):
            token = self.peek()
            if token.kind == ";":
                self.take()
                continue
            if token.kind == "@":
                self.rule(in_style=True)
                continue
            begin = self.at
            item = self.until(";}") if token.text.startswith("--") else self.until(";{}")
            if self.peek("{"):
                self.at = begin
                self.rule(in_style=True)
                continue
            if len(item) < 2 or item[1].kind != ":" or not re.fullmatch(r"-?-?[A-Za-z_][\w-]*", item[0].text):
                raise Invalid(f"'{token.text}' where a declaration such as 'color: red' belongs", token.place)
            if len(item) == 2 and not token.text.startswith("--"):
                raise Invalid(f"the declaration of {token.text} has no value", token.place)
            words = "".join(part.text for part in item[-2:]).lower().replace(" ", "")
            if self.in_style_rules and not token.text.startswith("--") and not words.endswith("!important"):
                self.unimportant_ends.append(item[-1].end)


def parsed(css):
    parser = Parser(css)
    parser.rules()
    if parser.peek() is not None:
        raise Invalid("a '}' that closes nothing", parser.peek().place)
    return parser


def check_stylesheet(css):
    """Raises Invalid, with the line and column, when `css` does not parse as
    a list of rules a browser keeps as they are written."""
    parsed(css)


def important(css):
    """`css` with every declaration of its style rules important."""
    for end in reversed(parsed(css).unimportant_ends):
        css = css[:end] + " !important" + css[end:]
    return css


def read_stylesheet(path):
    """The text of a stylesheet, once it is UTF-8 and parses; Invalid names the place."""
    try:
        css = Path(path).read_bytes().decode("utf-8")
    except UnicodeDecodeError as error:
        raise Invalid(f"is not UTF-8 text (byte {error.start})") from None
    check_stylesheet(css)
    return css


def checked_host(text):
    """The host entry, once it is written as a page's address has its host."""
    if not isinstance(text, str) or not HOST.fullmatch(text) or len(text) > 255:
        raise Invalid(f"the host {json.dumps(text)} is not a host name as a page's address has it "
                      "(lower case, such as example.com or *.example.com)")
    return text


def read_manifest(manifest):
    """{stylesheet: [host, ...]} of a site_styles.json; Invalid names the file."""
    def no_repeats(items):
        names = [name for name, _ in items]
        repeated = sorted({name for name in names if names.count(name) > 1})
        if repeated:
            raise Invalid(f"{manifest}: {repeated[0]} is named twice")
        return dict(items)

    try:
        entries = json.loads(manifest.read_text(encoding="utf-8"), object_pairs_hook=no_repeats)
    except (ValueError, UnicodeDecodeError) as error:
        raise Invalid(f"{manifest}: not a JSON document: {error}") from None
    if not isinstance(entries, dict):
        raise Invalid(f"{manifest}: must be an object naming each stylesheet with its hosts")
    for name, hosts in entries.items():
        if not isinstance(hosts, list) or not hosts:
            raise Invalid(f"{manifest}: {name} must have a list of at least one host")
        try:
            for host in hosts:
                checked_host(host)
        except Invalid as error:
            raise Invalid(f"{manifest}: {name}: {error}") from None
    return entries


def read_folder(folder):
    """[(hosts, css)] of the folder's stylesheets in the order its site_styles.json names
    them, and the files read; Invalid carries the file at fault in its message."""
    folder = Path(folder)
    manifest = folder / MANIFEST
    entries, read = (read_manifest(manifest), [manifest]) if manifest.exists() else ({}, [])
    table = []
    for name, hosts in entries.items():
        path = folder / name
        try:
            table.append((hosts, read_stylesheet(path)))
        except OSError as error:
            raise Invalid(f"{manifest}: {name}: cannot read it: {error.strerror}") from None
        except Invalid as error:
            where = f":{error.place[0]}:{error.place[1]}" if error.place else ""
            raise Invalid(f"{path}{where}: {error}") from None
        read.append(path)
    named = {(folder / name).resolve() for name in entries}
    unnamed = sorted(path for path in folder.glob("*.css") if path.resolve() not in named)
    if unnamed:
        raise Invalid(f"{unnamed[0]}: a stylesheet with no hosts: name it, with the hosts it is for, in {manifest}")
    return table, read


def table_text(table):
    """The table as JSON text, its stylesheets made important."""
    return json.dumps([{"hosts": hosts, "css": important(css)} for hosts, css in table], ensure_ascii=True)


def main(arguments):
    if len(arguments) < 3:
        print("usage: site_styles.py OUT DEPFILE FOLDER...", file=sys.stderr)
        return 2
    out, depfile, folders = Path(arguments[0]), Path(arguments[1]), arguments[2:]
    table, read = [], []
    try:
        for folder in folders:
            sheets, files = read_folder(folder)
            table += sheets
            read += [Path(folder), *files]
    except Invalid as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    out.write_text(table_text(table))
    escaped = (str(path.resolve()).replace(" ", "\\ ") for path in read)
    depfile.write_text(f"{out}: " + " ".join(escaped) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
