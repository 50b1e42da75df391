#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the product's texts against the English catalogue.

  check_translations.py marked  SRC_DIR                 every Chinese literal is marked for translation
  check_translations.py catalogue SRC_DIR TS_FILE LUPDATE  the .ts holds exactly what lupdate finds, all finished

Chinese is the source text, so a Chinese literal that is not marked would stay Chinese in English.
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

CJK = re.compile('[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]')

# A literal on a line with the comment "// untranslated: why" is data, not shown as it is.
# Literals that are not sentences: punctuation that only joins translated parts, and answers the
# user types (the CLI accepts "是" as well as "y").
ALLOWED = {
    '是',
}

# What may stand right before a marked literal.
MARKERS = [
    re.compile(r'\bqsTr\s*\(\s*$'),
    re.compile(r'\bqsTranslate\s*\(\s*"[^"]*"\s*,\s*$'),
    re.compile(r'\bQT_TR_NOOP\s*\(\s*$'),
    re.compile(r'\bQT_TRANSLATE_NOOP\s*\(\s*"[^"]*"\s*,\s*$'),
    re.compile(r'\bQT_TRANSLATE_NOOP3\s*\(\s*"[^"]*"\s*,\s*$'),
    re.compile(r'\btranslate\s*\(\s*"[^"]*"\s*,\s*$'),
    re.compile(r'\btr\s*\(\s*$'),
]


def literals(text):
    """Yields (offset, literal) for every string literal outside comments (C++ and QML)."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
        elif c == "'" and i > 0 and text[i - 1].isdigit():
            i += 1  # a C++ digit separator: 1'000
        elif c in '"\'`':
            # A C++ character literal is short; QML strings may use single quotes too.
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            start = i
            # u"…", u8"…", L"…" prefixes belong to the literal.
            while start > 0 and text[start - 1] in 'uUL8':
                start -= 1
            yield start, text[i + 1:j]
            i = j + 1
        else:
            i += 1


def unmarked(path):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    for offset, literal in literals(text):
        if not CJK.search(literal) or literal in ALLOWED:
            continue
        before = text[max(0, offset - 200):offset]
        if any(m.search(before) for m in MARKERS):
            continue
        line = text.count('\n', 0, offset) + 1
        # A text kept as data (a marker in a file) says so where it stands; its display is marked.
        if '// untranslated:' in text.splitlines()[line - 1]:
            continue
        yield '%s:%d: unmarked: "%s"' % (path, line, literal)


def sources(src_dir):
    for root, _, files in os.walk(src_dir):
        for name in sorted(files):
            if name.endswith(('.cpp', '.h', '.qml')):
                yield os.path.join(root, name)


def messages(ts_file):
    """{(context, source): (translation, finished)}"""
    out = {}
    for context in ET.parse(ts_file).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            translation = message.find('translation')
            kind = translation.get('type') if translation is not None else 'unfinished'
            text = (translation.text or '') if translation is not None else ''
            # A count in the text: one form per English number, each of them needed.
            forms = [f.text or '' for f in translation.iter('numerusform')] if translation is not None else []
            if forms:
                text = '' if any(not f.strip() for f in forms) else ' | '.join(forms)
            out[(name, message.findtext('source'))] = (text, kind is None)
    return out


def check_catalogue(src_dir, ts_file, lupdate):
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        fresh_ts = os.path.join(tmp, 'fresh.ts')
        listing = os.path.join(tmp, 'files.lst')
        with open(listing, 'w', encoding='utf-8') as f:
            f.write('\n'.join(sources(src_dir)) + '\n')
        run = subprocess.run([lupdate, '-silent', '-source-language', 'zh_CN', '-target-language', 'en',
                              '-locations', 'none', '@' + listing, '-ts', fresh_ts],
                             capture_output=True, text=True)
        if run.returncode != 0:
            return ['lupdate failed: ' + run.stderr]
        for line in run.stderr.splitlines():
            # lupdate's own complaints: a tr() outside a class, a dynamic text, …
            if 'warning' in line.lower() or 'error' in line.lower():
                problems.append('lupdate: ' + line)
        fresh = messages(fresh_ts)
    committed = messages(ts_file)
    for key in sorted(fresh.keys() - committed.keys()):
        problems.append('missing from %s (run the update_translations target): %s / "%s"' % (ts_file, *key))
    for key in sorted(committed.keys() - fresh.keys()):
        problems.append('no longer in the sources (run update_translations): %s / "%s"' % key)
    for key, (text, finished) in sorted(committed.items()):
        if key not in fresh:
            continue
        if not finished or not text.strip():
            problems.append('unfinished: %s / "%s"' % key)
            continue
        if sorted(re.findall(r'%\d', key[1])) != sorted(re.findall(r'%\d', text)):
            problems.append('placeholders differ: %s / "%s" -> "%s"' % (key[0], key[1], text))
        if CJK.search(text):
            problems.append('Chinese left in the English text: %s / "%s" -> "%s"' % (key[0], key[1], text))
    return problems


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == 'marked':
        problems = [p for path in sources(sys.argv[2]) for p in unmarked(path)]
    elif len(sys.argv) == 5 and sys.argv[1] == 'catalogue':
        problems = check_catalogue(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for p in problems:
        print(p)
    print('%d problem(s)' % len(problems))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
