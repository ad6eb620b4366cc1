#!/usr/bin/env python3
"""Writes a man page from a program's --help and --version, so the page never drifts from the
program: options become a tagged list, the rest is kept as text.

usage: manpage.py PROGRAM SECTION OUT [--version TEXT] [--see-also NAME ...]
"""
import argparse
import subprocess
import sys


def roff(text):
    """Escapes a line of text for roff: backslashes, hyphens, and a leading dot or quote."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def split_option(line):
    """'  --flag ARG   what it does' -> ('--flag ARG', 'what it does'); None for other lines."""
    stripped = line.strip()
    if not line.startswith("  ") or not stripped.startswith("-"):
        return None
    head, _, rest = stripped.partition("  ")
    return head.strip(), rest.strip()


def page(program, section, help_text, version, see_also):
    name = program.rsplit("/", 1)[-1]
    lines = help_text.rstrip("\n").split("\n")
    summary = lines[0].split(":", 1)[-1].strip().rstrip(".") if lines else name
    out = [f'.TH {name.upper()} {section} "" "{roff(version)}" "{"Games" if section == "6" else "User Commands"}"',
           ".SH NAME", f"{roff(name)} \\- {roff(summary)}"]
    body = lines[1:]
    usage = []
    while body and not body[0].startswith("usage:"):
        body.pop(0)
    if body:
        usage.append(body.pop(0)[len("usage:"):].strip())
        while body and body[0].startswith(" " * 8) and not split_option(body[0]):
            usage.append(body.pop(0).strip())
    out += [".SH SYNOPSIS", ".nf", *(roff(u) for u in usage), ".fi", ".SH DESCRIPTION"]
    if not any(l.strip() and not split_option(l) and not l.startswith("   ") for l in body[:3]):
        out.append(roff(summary[:1].upper() + summary[1:] + "."))
    in_options = False
    for line in body:
        option = split_option(line)
        if option:
            if not in_options:
                out += [".SH OPTIONS"]
                in_options = True
            flag, what = option
            out += [".TP", f"\\fB{roff(flag)}\\fR"]
            if what:
                out.append(roff(what))
        elif in_options and line.startswith("   ") and line.strip():
            out.append(roff(line.strip()))  # an option's text going on
        elif not line.strip():
            out.append(".PP")
        else:
            if in_options and not line.startswith(" "):
                in_options = False
                out.append(".PP")
            if line.startswith(" ") and not in_options:
                out += [".nf", roff(line.rstrip()), ".fi"]  # laid out by hand: keep it as it is
            else:
                out.append(roff(line.strip()))
    if see_also:
        out += [".SH SEE ALSO", ", ".join(f"\\fB{roff(s)}\\fR" for s in see_also)]
    # Runs of paragraph breaks say nothing more than one.
    cleaned = []
    for line in out:
        if line == ".PP" and cleaned and cleaned[-1] in (".PP", ".SH DESCRIPTION", ".SH OPTIONS"):
            continue
        if line == ".nf" and cleaned and cleaned[-1] == ".fi":
            cleaned.pop()  # one block for consecutive hand-laid lines
            continue
        cleaned.append(line)
    return "\n".join(cleaned) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Writes a man page from a program's --help.")
    parser.add_argument("program")
    parser.add_argument("section")
    parser.add_argument("out")
    parser.add_argument("--version", help="the version line (default: the program's --version)")
    parser.add_argument("--see-also", nargs="*", default=[])
    args = parser.parse_args()
    help_text = subprocess.run([args.program, "--help"], capture_output=True, text=True, check=True).stdout
    version = args.version
    if version is None:
        version = subprocess.run([args.program, "--version"], capture_output=True, text=True).stdout.strip()
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(page(args.program, args.section, help_text, version, args.see_also))
    return 0


if __name__ == "__main__":
    sys.exit(main())
