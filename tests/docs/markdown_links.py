#!/usr/bin/env python3
"""Every link of the README and the pages in docs/ leads somewhere: a link
to a file names a file that is there, and a link to a heading (#name, alone
or after a page's name) names a heading of that page, made into an anchor
as GitHub makes it. Links to web addresses are left alone.

usage: markdown_links.py ROOT     (ROOT holds README.md and docs/)
"""
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^(```|~~~)")


def prose(text):
    """The text outside code blocks and code spans, where links are links."""
    lines = []
    fenced = False
    for line in text.split("\n"):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if fenced or line.startswith("    "):
            continue
        lines.append(re.sub(r"`[^`]*`", "", line))
    return "\n".join(lines)


def anchor(heading):
    """GitHub's anchor of a heading: lower case, punctuation dropped, spaces
    made hyphens."""
    text = heading.strip().lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = set()
    fenced = False
    for line in text.split("\n"):
        if FENCE.match(line):
            fenced = not fenced
        elif not fenced and line.startswith("#"):
            found.add(anchor(line.lstrip("#")))
    return found


def pages(root):
    names = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    names += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    return names


def broken_links(root):
    broken = []
    for page in pages(root):
        with open(page, encoding="utf-8") as f:
            text = prose(f.read())
        for target in LINK.findall(text):
            if "://" in target or target.startswith("mailto:"):
                continue
            name, _, fragment = target.partition("#")
            path = os.path.normpath(os.path.join(os.path.dirname(page), name)) if name else page
            where = os.path.relpath(page, root)
            if not os.path.isfile(path):
                broken.append("%s: %s: no such file" % (where, target))
            elif fragment and path.endswith(".md") and fragment not in anchors(path):
                broken.append("%s: %s: no such heading" % (where, target))
    return broken


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    broken = broken_links(sys.argv[1])
    for line in broken:
        print(line)
    if not broken:
        print("every link of %d pages resolves" % len(pages(sys.argv[1])))
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
