#!/usr/bin/env python3
"""Keeps numbers the same in every locale.

    scripts/check_locale.py [root]     (default: this tree)

The GUI sets the C locale from the user's environment, so LC_NUMERIC may
want a decimal comma: strtod, atof, sscanf's and printf's floating-point
conversions, std::stod and kin then read "12.49" as 12 and write "12,49".
Numbers in files, settings, the clipboard and any text read back must not
depend on it: they go through CNumberScan / CNumberFixed and their kin
(engine/kernel/number_format.h), ParseDecimal / FormatFixed
(editor/shell/support/numbers.h), std::from_chars / std::to_chars, or Qt's
QString::number / toDouble, which use the C conventions.

Prints each locale-dependent call in product code (engine/, control/,
editor/, platform/, modules/; not tests or benchmarks) as
file:line: text (rule), and fails when there is one. Calls that are meant to
follow the user's locale are listed in ALLOWED with their reason.
"""

import os
import re
import sys

PRODUCT_FOLDERS = ("engine", "control", "editor", "platform", "modules")
SUFFIXES = (".cpp", ".h", ".hpp", ".cc")

# file: reason. Calls meant to follow the user's locale (text shown to the
# user, never read back).
ALLOWED = {
    "platform/short_date.cpp": "dates shown to the user in the user's own conventions",
}

# Mended separately: files of other pieces of work that still read or write
# numbers in the process locale. Remove an entry when its file is mended
# (the check names entries that no longer need it).
TEMPORARY = {}

# A printf or scanf conversion of a floating-point number.
FLOAT_CONVERSION = re.compile(r"%[-+ #0']*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|L|q|j|z|t)?[fFeEgGaA]")

RULES = [
    (re.compile(r"(?<![\w:])(?:std::)?(?:strto(?:d|f|ld)|wcsto(?:d|f|ld)|atof)\s*\("),
     "strtod/atof read in the process locale: use CNumberScan, ParseDecimal or std::from_chars"),
    (re.compile(r"(?<![\w:])(?:std::)?(?:stod|stof|stold)\s*\("),
     "std::stod reads in the process locale: use CNumberParse, ParseDecimal or std::from_chars"),
    (re.compile(r"\bstd::locale::global\s*\(|\bstd::locale\s*\(\s*\"\""),
     "a global C++ locale from the environment changes every stream's numbers"),
    (re.compile(r"(?<![\w:])(?:std::)?setlocale\s*\("),
     "the process locale is Qt's to set"),
    (re.compile(r"\bQLocale\s*\(\s*\)|\bQLocale::system\s*\(|\bQLocale::setDefault\s*\(|\bQLocale\s+\w+\s*[;{]"),
     "the user's QLocale: use QLocale::c(), QString::number or toDouble"),
]

# A format with a floating-point conversion, wherever it is written: printf
# and scanf follow the process locale, and so do the wrappers that hand
# their format to them. Qt's QString::asprintf uses the C conventions.
C_LOCALE_FORMAT_CALL = re.compile(r"\bQString::asprintf\s*\(")
FORMAT_RULE = ("a printf/scanf floating-point conversion follows the process locale: use CNumberFixed, "
               "FormatFixed or std::to_chars")

STREAM = re.compile(r"\bstd::(?:i|o)?(?:string|f)stream\s+(\w+)")
STREAM_RULE = "formatted stream without imbue(std::locale::classic())"
LOCALIZED_ARG = re.compile(r"%L\d")
LOCALIZED_ARG_RULE = "QString::arg's %L follows the user's locale"


TOKEN = re.compile(r"""//[^\n]*|/\*.*?(?:\*/|\Z)|(?<![\w])R"([^(\s"]*)\((.*?)\)\1"|"((?:\\.|[^"\\\n])*)"?|'(?:\\.|[^'\\\n])*'?""",
                   re.S)


def blank_comments_and_strings(text):
    """The text with comments blanked out and string and character literals'
    contents replaced by blanks (line breaks kept), and the string literals
    as (start, end, contents), so that rules see code only."""
    literals = []

    def blank(m):
        token = m.group(0)
        if m.group(2) is not None:
            literals.append((m.start(), m.end(), m.group(2)))
        elif m.group(3) is not None:
            literals.append((m.start(), m.end(), m.group(3)))
        return "\n".join(" " * len(part) for part in token.split("\n"))

    return TOKEN.sub(blank, text), literals


def call_end(code, open_paren):
    """The index after the parenthesis that closes the one at open_paren."""
    depth = 0
    for k in range(open_paren, len(code)):
        if code[k] == "(":
            depth += 1
        elif code[k] == ")":
            depth -= 1
            if depth == 0:
                return k + 1
    return len(code)


# Words without which a file needs no closer look.
KEYWORDS = re.compile(r"strto|wcsto|atof|sto[dfl]|locale|QLocale|stream|%L|" + FLOAT_CONVERSION.pattern)


def findings(path, text):
    if not KEYWORDS.search(text):
        return []
    code, literals = blank_comments_and_strings(text)
    line_of = lambda at: code.count("\n", 0, at) + 1
    lines = text.split("\n")
    found = []

    def report(at, rule):
        ln = line_of(at)
        found.append((ln, lines[ln - 1].strip(), rule))

    for pattern, rule in RULES:
        for m in pattern.finditer(code):
            report(m.start(), rule)
    qt_formats = [(m.end(), call_end(code, m.end() - 1)) for m in C_LOCALE_FORMAT_CALL.finditer(code)]
    for start, _, body in literals:
        if FLOAT_CONVERSION.search(body.replace("%%", "")) and not any(a <= start < b for a, b in qt_formats):
            report(start, FORMAT_RULE)
    for s, _, body in literals:
        if LOCALIZED_ARG.search(body):
            report(s, LOCALIZED_ARG_RULE)
    for m in STREAM.finditer(code):
        name = m.group(1)
        formatted = re.search(r"\b%s\s*(?:>>|<<(?!\s*\w+\.rdbuf\(\)))" % re.escape(name), code)
        if formatted and not re.search(r"\b%s\.imbue\s*\(\s*std::locale::classic\s*\(\s*\)\s*\)" % re.escape(name),
                                       code):
            report(m.start(), STREAM_RULE)
    return sorted(set(found))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    failed = False
    excused = set()
    for folder in PRODUCT_FOLDERS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SUFFIXES):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    hits = findings(rel, f.read())
                if not hits:
                    continue
                if rel in ALLOWED or rel in TEMPORARY:
                    excused.add(rel)
                    continue
                failed = True
                for ln, line, rule in hits:
                    print("%s:%d: %s (%s)" % (rel, ln, line, rule))
    for rel in sorted(set(ALLOWED) | set(TEMPORARY)):
        if rel not in excused and os.path.exists(os.path.join(root, rel)):
            print("locale check: %s is listed but has no locale-dependent call; remove its entry" % rel,
                  file=sys.stderr)
    if failed:
        print("locale check: numbers above depend on the process locale", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
