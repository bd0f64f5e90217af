#!/usr/bin/env python3
"""Doxygen's input filter for the public headers.

The headers document every declaration with plain `//` comments, the
contracts callers read in the headers themselves. This turns them into
Doxygen comments as Doxygen reads them, leaving the headers as they are:
- the comment at the top of a header becomes its \\file page;
- a comment on the lines right above a declaration becomes `///`, one
  after code on the same line `///<`; one followed by a blank line stays a
  plain comment;
- lines indented by three or more spaces inside a comment are code;
- the characters Doxygen would take as commands or markup (\\ @ < > & #)
  are escaped outside `backtick` and "quoted" spans, which it reads as
  they are.
Usage (Doxygen's INPUT_FILTER): comment_filter.py HEADER
"""
import re
import sys

SPECIAL = re.compile(r"([\\@<>&#])")


SPAN = re.compile(r'(`[^`]*`|"(?:[^"\\]|\\.)*")')


def escape(text):
    # Doxygen reads `code` and "quoted" spans as they are; elsewhere the
    # special characters are escaped.
    return "".join(part if SPAN.fullmatch(part) else SPECIAL.sub(r"\\\1", part) for part in SPAN.split(text))


def join_quotations(block):
    """Joins a line that leaves a "quotation" open with the next one, so that
    the quotation's second line cannot read as a list item or heading."""
    joined = []
    for indent, text in block:
        code = text.startswith("   ") or (joined and joined[-1][1].startswith("   "))
        if joined and not code and joined[-1][1].count('"') % 2 == 1 and text.strip():
            joined[-1] = (joined[-1][0], joined[-1][1] + " " + text.strip())
        else:
            joined.append((indent, text))
    return joined


def comment_lines(block, prefix):
    """The text of consecutive `//` lines as Doxygen lines after `prefix`."""
    block = join_quotations(block)
    out = []
    in_code = False
    in_item = False  # inside a " - " list item, whose lines continue indented
    for n, (indent, text) in enumerate(block):
        if text.startswith(" - "):
            in_item = True
        elif not text.startswith("   ") or not text.strip():
            in_item = False
        is_code = text.startswith("   ") and not in_item
        if in_code and not text.strip():  # a blank line inside code, if code follows
            following = [t for _, t in block[n + 1:] if t.strip()]
            is_code = bool(following) and following[0].startswith("   ")
        if is_code and not in_code:
            out.append(f"{indent}{prefix} \\code")
        if not is_code and in_code:
            out.append(f"{indent}{prefix} \\endcode")
        in_code = is_code
        out.append(f"{indent}{prefix} {text[2:] if is_code else escape(text.strip())}")
    if in_code:
        out.append(f"{block[-1][0]}{prefix} \\endcode")
    return out


def trailing_comment(line):
    """Splits `code  // text` outside string and character literals."""
    quote = None
    i = 0
    while i < len(line) - 1:
        c = line[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif line.startswith("//", i):
            return line[:i], line[i + 2:]
        i += 1
    return line, None


def main():
    lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
    out = []
    i = 0
    # The header's own comment, up to its first other line.
    head = []
    while i < len(lines) and lines[i].startswith("//"):
        head.append(("", lines[i][2:]))
        i += 1
    if head:
        out.append("/** \\file")
        out.extend(line.replace("///", " *", 1) for line in comment_lines(head, "///"))
        out.append(" */")
    while i < len(lines):
        line = lines[i]
        match = re.match(r"^(\s*)//(.*)$", line)
        if match:
            block = []
            while i < len(lines):
                match = re.match(r"^(\s*)//(.*)$", lines[i])
                if not match:
                    break
                block.append((match.group(1), match.group(2)))
                i += 1
            if i < len(lines) and not lines[i].strip():
                # Not above a declaration (a heading, a note between
                # groups): left a plain comment.
                out.extend(indent + "//" + text for indent, text in block)
            else:
                out.extend(comment_lines(block, "///"))
            continue
        code, text = trailing_comment(line)
        if text is not None and code.strip():
            out.append(f"{code}///< {escape(text.strip())}")
        else:
            out.append(line)
        i += 1
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
