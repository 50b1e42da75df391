#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes paceloom-cli's man page and bash completion from the program's own --help texts.

Both are rebuilt whenever the program is, so neither can drift from what it prints:

    cli_docs.py --cli build/src/cli/paceloom-cli --version 0.1 \\
        --man paceloom-cli.1 --completion paceloom-cli.bash

The commands are the ones `paceloom-cli --help` lists; each command's options come from
`paceloom-cli COMMAND --help` (Qt's "Options:" layout), and a command's own subcommands from a
"Commands:" list or its usage lines ("paceloom-cli health list [--db FILE]").
"""

import argparse
import gzip
import os
import re
import subprocess
import sys
import time
from dataclasses import dataclass, field

PROGRAM = "paceloom-cli"


@dataclass
class Option:
    names: list          # ["-h", "--help"]
    value: str = ""      # the placeholder of an option that takes a value, e.g. "FILE|-"
    text: str = ""

    def long_names(self):
        return [n for n in self.names if n.startswith("--")]


@dataclass
class Help:
    """One --help text, split into the parts a man page and a completion need."""
    usage: list = field(default_factory=list)       # synopsis lines without "Usage: "
    usage_notes: dict = field(default_factory=dict)  # synopsis -> its one-line description
    blocks: list = field(default_factory=list)      # ("text"|"pre"|"exit"|"example", [lines])
    files: list = field(default_factory=list)       # [(path, text)] of a "Files:" block
    environment: list = field(default_factory=list)  # [(variables, text)] of "Environment:"
    arguments: list = field(default_factory=list)   # [(name, text)] of "Arguments:"
    see_also: list = field(default_factory=list)    # ["paceloom-cli(1)"]
    commands: list = field(default_factory=list)    # [(name, summary)]
    options: list = field(default_factory=list)     # [Option]


# The programs print the reader's own folders; asked with these in their place, the pages name
# the variables instead of the build machine's home.
PLACEHOLDERS = {
    "XDG_CONFIG_HOME": "/@XDG_CONFIG_HOME@",
    "XDG_DATA_HOME": "/@XDG_DATA_HOME@",
    "HOME": "/@HOME@",
}


def unplace(text):
    for name, value in PLACEHOLDERS.items():
        text = text.replace(value, "~" if name == "HOME" else "$" + name)
    return text


def run_help(cli, words):
    """The text `cli words... --help` prints, and whether it answered the request as help.

    A command that does not know --help yet prints its usage with an error; its usage still
    documents the command, so it is used from the usage line on."""
    env = dict(os.environ, LC_ALL="C.UTF-8", QT_QPA_PLATFORM="offscreen", **PLACEHOLDERS)
    for name in ("LANGUAGE", "LC_MESSAGES", "LANG"):
        env.pop(name, None)
    proc = subprocess.run([cli, *words, "--help"], capture_output=True, text=True, env=env,
                          timeout=60, check=False)
    if proc.returncode == 0 and proc.stdout.strip():
        return unplace(proc.stdout), True
    lines = unplace(proc.stderr).splitlines()
    for i, line in enumerate(lines):
        if re.match(r"^(Usage|用法)\s*[:：]", line):
            return "\n".join(lines[i:]) + "\n", False
    return "", False


HEADING = re.compile(r"^([A-Z][A-Za-z ]*):\s*$")
USAGE = re.compile(r"^(?:Usage|用法)\s*[:：]\s*(.*)$")
OPTION = re.compile(r"^\s{1,4}(-[^\s,]+(?:,\s*-[^\s,]+)*)(?:\s+<([^>]+)>)?(?:\s{2,}(.*))?$")
COMMAND = re.compile(r"^\s{1,4}([a-z][a-z0-9-]*)\s{2,}(.*)$")


def parse_help(text):
    help_ = Help()
    blocks = [b.splitlines() for b in re.split(r"\n\s*\n", text.strip("\n")) if b.strip()]
    for lines in blocks:
        first = lines[0]
        usage = USAGE.match(first)
        heading = HEADING.match(first)
        if usage:
            if usage.group(1):
                help_.usage.append(usage.group(1).strip())
            for line in lines[1:]:
                synopsis, _, note = line.strip().partition("  ")
                help_.usage.append(synopsis.strip())
                if note.strip():
                    help_.usage_notes[synopsis.strip()] = note.strip()
        elif heading and heading.group(1) == "Options":
            parse_options(lines[1:], help_.options)
        elif heading and heading.group(1) in ("Commands", "Subcommands"):
            for line in lines[1:]:
                m = COMMAND.match(line)
                if m:
                    help_.commands.append((m.group(1), m.group(2).strip()))
                elif help_.commands and line.strip():
                    name, summary = help_.commands[-1]
                    help_.commands[-1] = (name, summary + " " + line.strip())
        elif heading and heading.group(1) in ("Files", "Environment"):
            (help_.files if heading.group(1) == "Files" else help_.environment).extend(terms(lines[1:]))
        elif heading and heading.group(1) == "Arguments":
            help_.arguments.extend(terms(lines[1:]))
        elif first.startswith("See also:"):
            help_.see_also += [w.strip() for w in " ".join(lines)[len("See also:"):].split(",") if w.strip()]
        elif heading and heading.group(1).startswith("Example"):
            help_.blocks.append(("example", [l.strip() for l in lines[1:]]))
        elif first.startswith("Example:"):
            help_.blocks.append(("example", [first[len("Example:"):].strip()] + [l.strip() for l in lines[1:]]))
        elif first.startswith("Exit codes:"):
            help_.blocks.append(("exit", [" ".join(l.strip() for l in lines)[len("Exit codes:"):].strip()]))
        elif heading:
            help_.blocks.append(("pre", lines))
        elif any(l[:1].isspace() for l in lines):
            help_.blocks.append(("pre", lines))
        else:
            help_.blocks.append(("text", lines))
    return help_


def terms(lines):
    """A list of terms, each on its own line or before two spaces, and its indented text:
    "  FILE  A route file" or "  XDG_DATA_HOME" with "      The data folder" below."""
    items = []
    for line in lines:
        indent = len(line) - len(line.lstrip())
        name, gap, text = line.strip().partition("  ")
        if items and (indent > 4 or not line.strip()):
            items[-1] = (items[-1][0], (items[-1][1] + " " + line.strip()).strip())
        else:
            items.append((name.strip(), text.strip()))
    return items


def parse_options(lines, options):
    for line in lines:
        m = OPTION.match(line)
        if m:
            names = [n.strip() for n in m.group(1).split(",")]
            options.append(Option(names, m.group(2) or "", (m.group(3) or "").strip()))
        elif options and line.strip():
            options[-1].text = (options[-1].text + " " + line.strip()).strip()


def usage_options(synopsis):
    """Options named in a usage line: "[--yes] [--db FILE]" gives --yes and --db FILE."""
    found = []
    for m in re.finditer(r"(--[a-z][a-z0-9-]*)(?:[ =]([^\]\s\[-][^\]\s\[]*))?", synopsis):
        found.append(Option([m.group(1)], m.group(2) or ""))
    return found


def usage_positional(synopsis, path):
    """Whether a usage line takes a plain argument after the command words."""
    words = re.sub(r"\[[^\]]*\]|<[^>]*>", " ", synopsis).split()
    head = [PROGRAM, *path]
    return words[:len(head)] == head and any(not w.startswith("-") for w in words[len(head):])


@dataclass
class Command:
    path: list                 # [] for the program, ["health"], ["health", "list"]
    summary: str
    help: Help
    complete_help: bool        # False when the command only printed its usage
    options: list
    subcommands: list          # [Command]
    positional: bool


def words_after(synopsis, path):
    """The subcommands a usage line names after the command words: "health list [--db FILE]"
    gives list, "health <authorize|list|write> ..." or "{authorize,list,write}" all three."""
    words = synopsis.split()
    head = [PROGRAM, *path]
    if words[:len(head)] != head or len(words) <= len(head):
        return []
    word = words[len(head)]
    if re.fullmatch(r"[a-z][a-z0-9-]*", word):
        return [word]
    choice = re.fullmatch(r"[<{(]([a-z][a-z0-9-]*(?:[|,][a-z][a-z0-9-]*)+)[>})]", word)
    return re.split(r"[|,]", choice.group(1)) if choice else []


def collect(cli, path=(), summary=""):
    path = list(path)
    text, complete = run_help(cli, path)
    help_ = parse_help(text)
    if not complete:
        # A usage printed with an error may list sibling commands too; keep this command's lines.
        head = [PROGRAM, *path]
        help_.usage = [s for s in help_.usage if s.split()[:len(head)] == head]
        help_.usage_notes = {s: n for s, n in help_.usage_notes.items() if s in help_.usage}
    subs = list(help_.commands)
    known = {name for name, _ in subs}
    options = list(help_.options)
    names = {n for o in options for n in o.names}
    for synopsis in help_.usage:
        named = words_after(synopsis, path) if path else []
        for sub in named:
            if sub not in known:
                subs.append((sub, help_.usage_notes.get(synopsis, "") if len(named) == 1 else ""))
                known.add(sub)
        if named:
            continue
        for o in usage_options(synopsis):
            if o.names[0] not in names:
                options.append(o)
                names.add(o.names[0])
    command = Command(path, summary, help_, complete, options, [], False)
    command.positional = not subs and (any(usage_positional(s, path) for s in help_.usage)
                                       or any(b[1][0].startswith("Arguments:") for b in help_.blocks))
    if len(path) < 2:
        command.subcommands = [collect(cli, (*path, name), note) for name, note in subs]
    return command


# --- the man page -----------------------------------------------------------------------------

# Characters groff also draws on an ASCII terminal, by their glyph names.
GLYPHS = {"\u2014": "\\(em", "\u2013": "\\(en", "\u2026": "\\&...", "\u00b7": "\\(pc",
          "\u00d7": "\\(mu", "\u2192": "\\(->", "\u201c": "\\(lq", "\u201d": "\\(rq",
          "\u2018": "\\(oq", "\u2019": "\\(cq", "\u00b0": "\\(de", "\u00a0": "\\~"}
# What a character no glyph name covers (the Chinese of a quoted line, a check mark) becomes where
# the terminal cannot show it: a defined stand-in, so groff draws it without a warning.
STAND_INS = {"\u2713": "+", "\u2717": "x"}


def roff(text):
    """Text as roff: backslashes escaped, option dashes as minus signs, no line read as a request."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(?<![\w-])(--?[A-Za-z][\w-]*)", lambda m: m.group(1).replace("-", "\\-"), text)
    # A dash standing alone ("- reads", "FILE|-") is a minus sign too.
    text = re.sub(r"(?<![\w\\])-(?!\w)", "\\-", text)
    return "".join(GLYPHS.get(c, c if ord(c) < 128 else "\\[u%04X]" % ord(c)) for c in text)


def stand_ins(page):
    """Requests that give each character without a glyph name a stand-in where the output device
    lacks it, so the page renders without a warning in any locale."""
    codes = sorted(set(re.findall(r"\\\[u([0-9A-F]{4,5})\]", page)))
    return [f".if !c\\[u{code}] .char \\[u{code}] {STAND_INS.get(chr(int(code, 16)), '?')}" for code in codes]


def line(text):
    text = roff(text)
    return "\\&" + text if text.startswith((".", "'")) else text


def option_term(option):
    names = ", ".join("\\fB" + roff(n) + "\\fR" for n in option.names)
    return names + (" \\fI" + roff(option.value) + "\\fR" if option.value else "")


def exit_items(text):
    """ "0 success; 1 refused; 2 usage" -> [("0", "success"), ...]"""
    parts = re.split(r";\s*(?=\d+\s)", text.strip())
    items = []
    for part in parts:
        m = re.match(r"(\d+)\s+(.*)", part.strip())
        if not m:
            return []
        items.append((m.group(1), m.group(2).rstrip(";")))
    return items


def man_blocks(blocks, out, examples_heading=None):
    for kind, lines in blocks:
        if kind == "text":
            out += [".PP", line(" ".join(l.strip() for l in lines))]
        elif kind == "pre":
            out += [".PP", ".nf"] + [line(l) for l in lines] + [".fi"]
        elif kind == "exit":
            items = exit_items(lines[0])
            out += [".PP", "Exit status:"] if items else [".PP", line("Exit codes: " + lines[0])]
            for code, text in items:
                out += [".TP", ".B " + code, line(text[:1].upper() + text[1:])]
        elif kind == "example":
            if examples_heading:
                out += [examples_heading]
            else:
                out += [".PP", "Example:"]
            out += [".PP", ".RS 4", ".EX"] + [line(l) for l in lines] + [".EE", ".RE"]


def man_head(name, top, version, date, fallback):
    description = [b for b in top.blocks if b[0] == "text"]
    name_line = " ".join(description[0][1]).strip().rstrip(".") if description else fallback
    name_line = name_line[:1].lower() + name_line[1:]
    return [
        f'.TH {name.upper().replace("-", chr(92) + "-")} 1 "{date}" "{name} {version}" "User Commands"',
        ".SH NAME",
        roff(name) + " \\- " + roff(name_line),
        ".SH SYNOPSIS",
    ]


def man_tail(top, out):
    """FILES, ENVIRONMENT, EXIT STATUS and SEE ALSO, from the blocks of the same names."""
    for heading, items in ((".SH FILES", top.files), (".SH ENVIRONMENT", top.environment)):
        if items:
            out += [heading]
            for term, text in items:
                out += [".TP", "\\fB" + ", ".join(roff(t.strip()) for t in term.split(",")).replace(", ", "\\fR, \\fB") + "\\fR",
                        line(text)]
    exits = [b for b in top.blocks if b[0] == "exit"]
    if exits:
        out += [".SH EXIT STATUS"]
        for _, lines in exits:
            for code, text in exit_items(lines[0]):
                out += [".TP", ".B " + code, line(text[:1].upper() + text[1:])]
    if top.see_also:
        refs = []
        for ref in top.see_also:
            m = re.fullmatch(r"([\w.-]+)\((\d\w*)\)", ref)
            refs.append(f".BR {roff(m.group(1))} ({m.group(2)})" if m else line(ref))
        out += [".SH SEE ALSO"] + [r + ("," if i < len(refs) - 1 else "") for i, r in enumerate(refs)]


def write_page(out, path):
    """The page with its stand-ins after .TH, as PATH and PATH.gz."""
    body = "\n".join(out) + "\n"
    text = "\n".join([out[0], *stand_ins(body), *out[1:]]) + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    # Compressed as installed; a fixed time stamp keeps the build reproducible.
    with open(path + ".gz", "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as z:
        z.write(text.encode("utf-8"))


def write_app_man(app, name, version, date, path):
    """The app's page: its usage, arguments, options and the same closing sections."""
    text, complete = run_help(app, [])
    if not complete:
        sys.exit(f"cli_docs: '{app} --help' printed no help")
    top = parse_help(text)
    out = man_head(name, top, version, date, "the Paceloom desktop app")
    for synopsis in top.usage:
        out += [".PP", synopsis_line(synopsis)]
    out += [".SH DESCRIPTION"]
    man_blocks([b for b in top.blocks if b[0] in ("text", "pre")], out)
    if top.arguments or top.options:
        out += [".SH OPTIONS"]
        for term, text in top.arguments:
            out += [".TP", "\\fI" + roff(term) + "\\fR", line(text)]
        for o in top.options:
            out += [".TP", option_term(o), line(o.text)]
    man_tail(top, out)
    write_page(out, path)


def write_man(program, version, date, path):
    top = program.help
    out = man_head(PROGRAM, top, version, date, "the Paceloom command-line tool")
    for synopsis in top.usage:
        out += [".PP", synopsis_line(synopsis)]
    for command in program.subcommands:
        for synopsis in command.help.usage or [f"{PROGRAM} {command.path[-1]}"]:
            out += [".PP", synopsis_line(synopsis)]
    out += [".SH DESCRIPTION"]
    man_blocks([b for b in top.blocks if b[0] in ("text", "pre")], out)
    if top.options:
        out += [".SH OPTIONS"]
        for o in top.options:
            out += [".TP", option_term(o), line(o.text)]
    out += [".SH COMMANDS"]
    for command in program.subcommands:
        write_command(command, out)
    examples = [b for b in top.blocks if b[0] == "example"]
    if examples:
        out += [".SH EXAMPLES"]
        for _, lines in examples:
            out += [".PP", ".RS 4", ".EX"] + [line(l) for l in lines] + [".EE", ".RE"]
    man_tail(top, out)
    write_page(out, path)


def synopsis_line(synopsis):
    words = synopsis.split(" ", 1)
    rest = words[1] if len(words) > 1 else ""
    return "\\fB" + roff(words[0]) + "\\fR " + roff(rest)


def write_command(command, out, level=0):
    title = " ".join([PROGRAM, *command.path])
    out += [".SS " + '"' + title.replace('"', "") + '"']
    if command.summary:
        out += [".PP", line(command.summary)]
    help_ = command.help
    if level > 0 and help_.usage:
        for synopsis in help_.usage:
            out += [".PP", synopsis_line(synopsis)]
    elif len(help_.usage) > 1:
        for synopsis in help_.usage:
            out += [".TP", synopsis_line(synopsis), line(help_.usage_notes.get(synopsis, ""))]
    man_blocks(help_.blocks, out)
    if command.options:
        out += [".PP", "Options:" if level == 0 else "Options of " + title + ":"]
        for o in command.options:
            out += [".TP", option_term(o)] + ([line(o.text)] if o.text else [])
    for sub in command.subcommands:
        if sub.complete_help:
            write_command(sub, out, level + 1)


# --- bash completion --------------------------------------------------------------------------

def value_kind(option):
    """How to complete the value of an option: file, dir, a word list, or anything (no completion)."""
    if not option.value:
        return ""
    placeholder = option.value.upper()
    if "DIR" in placeholder or "目录" in option.value or "文件夹" in option.value:
        return "dir"
    if "FILE" in placeholder or "文件" in option.value:
        return "file"
    # "Write only this format: tcx, fit or gpx." lists the values after a colon.
    m = re.search(r":\s*([a-z][a-z0-9_]*(?:\s*(?:,|\bor\b)\s*[a-z][a-z0-9_]*)+)", option.text)
    if m:
        words = re.split(r"\s*(?:,|\bor\b)\s*", m.group(1))
        return "words " + " ".join(sorted(set(w for w in words if w)))
    return "any"


def bash_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def write_completion(program, path):
    commands = []

    def walk(command):
        commands.append(command)
        for sub in command.subcommands:
            walk(sub)

    walk(program)
    subcommand_cases, option_cases, value_cases, positional = [], [], [], []
    for command in commands:
        key = bash_quote(" ".join(command.path))
        if command.subcommands:
            subcommand_cases.append(f"        {key}) echo {bash_quote(' '.join(c.path[-1] for c in command.subcommands))} ;;")
        names = [n for o in command.options for n in o.long_names()]
        if not command.path and not names and "--help" in " ".join(" ".join(b[1]) for b in command.help.blocks):
            names = ["--help"]  # "Run 'paceloom-cli <command> --help'": the program answers it too
        if names:
            option_cases.append(f"        {key}) echo {bash_quote(' '.join(names))} ;;")
        for o in command.options:
            kind = value_kind(o)
            for n in o.names:
                if kind:
                    value_cases.append(f"        {bash_quote(' '.join(command.path) + '|' + n)}) echo {bash_quote(kind)} ;;")
        if command.positional:
            positional.append(key)
    script = f"""# bash completion for {PROGRAM}: its commands, their options and the values the options take.
# Generated from the program's --help texts when it is built; edits here are lost.

_paceloom_cli_subcommands() {{
    case $1 in
{chr(10).join(subcommand_cases)}
    esac
}}

_paceloom_cli_options() {{
    case $1 in
{chr(10).join(option_cases)}
    esac
}}

# file, dir, "words W...", any (a free value), or nothing for a switch.
_paceloom_cli_value() {{
    case "$1|$2" in
{chr(10).join(value_cases)}
    esac
}}

_paceloom_cli_positional() {{
    case $1 in
        {' | '.join(positional) if positional else "'-'"}) return 0 ;;
    esac
    return 1
}}

_paceloom_cli() {{
    local cur=${{COMP_WORDS[COMP_CWORD]}} path='' word kind i=1
    COMPREPLY=()
    # Walk the words before the cursor: command words extend the path, an option that takes a
    # value skips it ("--out DIR" or "--out=DIR").
    while ((i < COMP_CWORD)); do
        word=${{COMP_WORDS[i]}}
        if [[ $word == -* ]]; then
            kind=$(_paceloom_cli_value "$path" "$word")
            if [[ -n $kind && ${{COMP_WORDS[i + 1]}} == = ]]; then
                ((i += 2))
            elif [[ -n $kind ]]; then
                ((i += 1))
            fi
        elif [[ " $(_paceloom_cli_subcommands "$path") " == *" $word "* ]]; then
            path=${{path:+$path }}$word
        fi
        ((i += 1))
    done

    kind=''
    if ((i > COMP_CWORD)); then
        # The cursor is on an option's value: "--out DIR", "--out=DIR" or just after "--out=".
        local option=${{COMP_WORDS[COMP_CWORD - 1]}}
        if [[ $cur == = ]]; then
            cur=''
        elif [[ $option == = ]]; then
            option=${{COMP_WORDS[COMP_CWORD - 2]}}
        fi
        kind=$(_paceloom_cli_value "$path" "$option")
    fi
    case $kind in
        file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0 ;;
        dir)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return 0 ;;
        words\\ *)
            mapfile -t COMPREPLY < <(compgen -W "${{kind#words }}" -- "$cur")
            return 0 ;;
        any)
            return 0 ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_paceloom_cli_options "$path")" -- "$cur")
    elif [[ -n $(_paceloom_cli_subcommands "$path") ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_paceloom_cli_subcommands "$path")" -- "$cur")
    elif _paceloom_cli_positional "$path"; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}}

complete -F _paceloom_cli {PROGRAM}
"""
    with open(path, "w", encoding="utf-8") as f:
        f.write(script)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", help="the paceloom-cli program to ask")
    parser.add_argument("--app", help="the desktop app to ask, for its page alone")
    parser.add_argument("--version", required=True)
    parser.add_argument("--date", help="the pages' date, YYYY-MM-DD (default: SOURCE_DATE_EPOCH's, else today)")
    parser.add_argument("--man", required=True, help="the man page to write (and FILE.gz beside it)")
    parser.add_argument("--completion", help="the bash completion script to write (with --cli)")
    args = parser.parse_args()
    if bool(args.cli) == bool(args.app) or (args.cli and not args.completion):
        parser.error("give --cli with --completion, or --app")
    date = args.date or time.strftime("%Y-%m-%d", time.gmtime(int(os.environ.get("SOURCE_DATE_EPOCH", time.time()))))
    if args.app:
        write_app_man(args.app, os.path.basename(args.app), args.version, date, args.man)
        return

    program = collect(args.cli)
    if not program.subcommands:
        sys.exit(f"cli_docs: '{args.cli} --help' lists no commands")
    for command in program.subcommands:
        if not command.complete_help:
            print(f"cli_docs: warning: '{PROGRAM} {command.path[0]} --help' printed no help; "
                  "documented from its usage", file=sys.stderr)
    write_man(program, args.version, date, args.man)
    write_completion(program, args.completion)


if __name__ == "__main__":
    main()
