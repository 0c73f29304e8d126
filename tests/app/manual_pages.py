#!/usr/bin/env python3
"""The manual pages say what the programs do: pellory-cli(1) has an entry for every command and
option that --help shows and none that it does not; pellory(1) lists every environment variable
the window's code reads and every item of its menu; man renders both without a warning.

Usage: manual_pages.py <pellory-cli> <docs/man folder> <src folder>
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

failures = []


def fail(message):
    failures.append(message)


OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z-]*|--(?![\w-]))")


def plain(roff_line):
    """A roff source line as text: no macro name, no font changes, no quotes, '-' for '\\-'."""
    line = re.sub(r"^\.[A-Z]+\s*", "", roff_line)
    line = line.replace("\\-", "-").replace('"', " ")
    line = re.sub(r"\\f[BIRP]", "", line)
    line = re.sub(r"\\\(\w\w|\\\[\w+\]", " ", line)
    return line


def entries(page, section):
    """The first line of each .TP entry of a section (not of the lists indented inside one), as
    plain text."""
    found = []
    inside = False
    lines = page.splitlines()
    nested = 0
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            inside = line[4:].strip().strip('"') == section
        elif line.startswith(".RS"):
            nested += 1
        elif line.startswith(".RE"):
            nested -= 1
        elif inside and not nested and line.startswith(".TP") and i + 1 < len(lines):
            found.append(plain(lines[i + 1]))
    return found


def help_words(usage):
    commands, options = set(), set(OPTION.findall(usage))
    for line in usage.splitlines():
        line = re.sub(r"^usage:\s*", "", line.strip())
        if not line.startswith("pellory-cli"):
            continue
        rest = re.sub(r"\[[^\]]*\]", " ", line[len("pellory-cli"):])
        words = [w for w in rest.split() if re.fullmatch(r"[a-z][a-z-]*", w)]
        if words:
            commands.add(words[0])
    return commands, options


def compare(what, from_help, from_page):
    for word in sorted(from_help - from_page):
        fail(f"pellory-cli(1) has no {what} entry for {word}, which --help shows")
    for word in sorted(from_page - from_help):
        fail(f"pellory-cli(1) has a {what} entry for {word}, which --help does not show")


def rendered(path):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="100")
    run = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", str(path)], env=env,
                         capture_output=True, text=True)
    if run.returncode != 0 or run.stderr.strip():
        fail(f"man -l {path.name}: exit {run.returncode}: {run.stderr.strip()}")
    # Bold and underlined letters come back as overstrikes without a terminal.
    return re.sub(r".\x08", "", run.stdout)


def environment_read(src):
    """Names the window's code reads from the environment: the upper-case literals on the lines
    of a getenv call or of the loop that feeds one."""
    names = set()
    for folder in ("app/window", "desktop", "ui", "persistence", "model"):
        for path in sorted((src / folder).rglob("*.cpp")):
            lines = path.read_text().splitlines()
            for i, line in enumerate(lines):
                if "getenv(" in line or re.search(r"\benv\(\"", line):
                    for near in lines[max(0, i - 3):i + 1]:
                        names |= set(re.findall(r'"([A-Z][A-Z0-9]*_[A-Z0-9_]*|HOME)"', near))
    return names


def main():
    cli, man_dir, src = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    if shutil.which("man") is None:
        print("man is not installed")
        sys.exit(77)
    cli_page = (man_dir / "pellory-cli.1.in").read_text()
    window_page = (man_dir / "pellory.1.in").read_text()

    usage = subprocess.run([cli, "--help"], capture_output=True, text=True, check=True).stdout
    help_commands, help_options = help_words(usage)
    if len(help_commands) < 5 or len(help_options) < 8:
        fail(f"--help read as commands {sorted(help_commands)}, options {sorted(help_options)}")
    page_commands = {e.split()[0] for e in entries(cli_page, "COMMANDS") if e.split()}
    page_options = set()
    for entry in entries(cli_page, "OPTIONS"):
        page_options |= set(OPTION.findall(entry))
    compare("command", help_commands, page_commands)
    compare("option", help_options, page_options)

    text = rendered(man_dir / "pellory-cli.1.in")
    for command in sorted(help_commands):
        if not re.search(rf"^\s+{re.escape(command)}\b", text, re.MULTILINE):
            fail(f"man -l pellory-cli.1 shows no entry for {command}")

    text = rendered(man_dir / "pellory.1.in")
    menu = text[text.find("open the menu"):text.find("KEYBOARD AND MOUSE")]
    for item in ("Options", "Alerts", "Feed address\u2026", "About", "Exit"):
        if not re.search(rf"^\s+{re.escape(item)}", menu, re.MULTILINE):
            fail(f"pellory(1) does not list the menu item {item}")
    environment = window_page[window_page.find(".SH ENVIRONMENT"):]
    environment = environment[:environment.find("\n.SH ", 1)]
    read = environment_read(src)
    if len(read) < 4:
        fail(f"found only {sorted(read)} as environment variables read by the window")
    for name in sorted(read):
        if not re.search(rf"(?<![\w]){re.escape(name)}(?![\w])", environment):
            fail(f"pellory(1) has no ENVIRONMENT entry for {name}, which the window reads")


if __name__ == "__main__":
    main()
    for message in failures:
        print("FAIL:", message)
    sys.exit(1 if failures else 0)
