#!/usr/bin/env python3
"""Every example with shown output in the README and the pages of docs/
prints today what the page shows.

An example is a code block whose first line starts with the prompt "$ ".
Each "$ " line is a command, run by sh in a folder of its own; the lines up
to the next prompt are what it prints, standard output and standard error
as a terminal shows them. The pages' own convention for the parts that
differ from machine to machine holds here too: "…" within a line stands for
any text, and a line that is only "…" for any number of lines. Code blocks
without a prompt are not examples: commands to type (whose output the page
does not show, or which build and install), and results of measurements
(docs/PERFORMANCE.md), which depend on the machine and the moment.

Before a block, an HTML comment can say more:
    <!-- example: not run: REASON -->        the block is left out, for REASON
    <!-- example: normalise REGEX: REASON --> text matching REGEX, in what is
        shown and in what is printed alike, is not compared, for REASON

Commands name the programs as "zevr-play" or as "build/<preset>/bin/zevr-play"
(the programs of the build under test either way). Each block runs in a
fresh copy of a folder that holds the files the examples name, made below.

usage: shown_examples.py --root SOURCE --bin DIR --fixtures DIR --work DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

PROMPT = re.compile(r"^\s*\$ ")
DIRECTIVE = re.compile(r"<!--\s*example:\s*(.*?)\s*-->", re.S)
PROGRAM_PATH = re.compile(r"(?<![\w/.])build/[\w-]+/bin/")


class Block:
    def __init__(self, page, line, lines, directives):
        self.page = page
        self.line = line
        self.lines = lines
        self.directives = directives

    def where(self):
        return "%s:%d" % (self.page, self.line)


def code_blocks(text):
    """(first line number, lines, the directives in the comments just before
    it) of each code block, indented or fenced, with the indent taken off."""
    lines = text.split("\n")
    blocks = []
    pending = []
    i = 0
    while i < len(lines):
        line = lines[i]
        fence = re.match(r"^(\s*)(```|~~~)", line)
        if fence:
            start, body = i + 1, []
            i += 1
            while i < len(lines) and not lines[i].strip().startswith(fence.group(2)):
                body.append(lines[i][len(fence.group(1)):])
                i += 1
            blocks.append((start + 1, body, pending))
            pending = []
            i += 1
            continue
        indent = re.match(r"^( {4,})\S", line)
        # A code block starts after a blank line or after a comment.
        previous_blank = i == 0 or not lines[i - 1].strip() or lines[i - 1].rstrip().endswith("-->")
        if indent and previous_blank:
            width = len(indent.group(1))
            start, body = i, []
            while i < len(lines) and (lines[i].startswith(" " * width) or not lines[i].strip()):
                body.append(lines[i][width:])
                i += 1
            while body and not body[-1].strip():
                body.pop()
            blocks.append((start + 1, body, pending))
            pending = []
            continue
        if "<!--" in line:
            comment = line
            while "-->" not in comment and i + 1 < len(lines):
                i += 1
                comment += "\n" + lines[i]
            pending = pending + DIRECTIVE.findall(comment)
        elif line.strip():
            pending = []
        i += 1
    return blocks


def examples(root):
    """The blocks with a prompt, page by page, and every prompt line that
    no block took (which would be an example the extractor missed)."""
    pages = ["README.md"] + sorted("docs/" + n for n in os.listdir(os.path.join(root, "docs")) if n.endswith(".md"))
    found, missed = [], []
    for page in pages:
        with open(os.path.join(root, page), encoding="utf-8") as f:
            text = f.read()
        taken = set()
        for line, body, directives in code_blocks(text):
            if body and PROMPT.match(body[0]):
                found.append(Block(page, line, body, directives))
                taken.update(range(line, line + len(body)))
        for number, content in enumerate(text.split("\n"), 1):
            if PROMPT.match(content) and number not in taken:
                missed.append("%s:%d: %s" % (page, number, content.strip()))
    return found, missed


def commands(block):
    """(command, the lines shown after it) in order."""
    pairs = []
    for line in block.lines:
        if PROMPT.match(line):
            pairs.append((PROMPT.sub("", line, count=1), []))
        else:
            pairs[-1][1].append(line)
    return pairs


def shown_pattern(shown):
    """A regular expression for the whole output that the shown lines stand
    for, "…" as above."""
    parts = []
    for line in shown:
        if line.strip() == "…":
            parts.append(r"(?:[^\n]*\n)*?")
        else:
            parts.append("[^\n]*?".join(re.escape(piece) for piece in line.split("…")) + r"\n")
    return re.compile("".join(parts))


def normalisers(block):
    found = []
    for directive in block.directives:
        match = re.match(r"normalise (.+?): (.+)$", directive, re.S)
        if match:
            found.append(re.compile(match.group(1)))
    return found


def skipped(block):
    for directive in block.directives:
        match = re.match(r"not run: (.+)$", directive, re.S)
        if match:
            return match.group(1)
    return None


def make_world(folder, fixtures, bin_dir):
    """The files the examples name."""
    os.makedirs(folder)
    shutil.copy(os.path.join(fixtures, "cut-index.zevr"), os.path.join(folder, "cut.zevr"))
    shutil.copy(os.path.join(bin_dir, "sample.zevr"), os.path.join(folder, "other-video.zevr"))
    # A folder that already holds the frames of another recording.
    os.makedirs(os.path.join(folder, "frames"))
    for number in range(50):
        open(os.path.join(folder, "frames", "frame-%06d.jpg" % number), "wb").close()
    ffmpeg = ["ffmpeg", "-v", "error", "-nostdin", "-y", "-bitexact"]
    # Four seconds at 25 frames/s, a key frame every second.
    subprocess.run(ffmpeg + ["-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "4",
                             "-c:v", "mpeg4", "-q:v", "5", "-g", "25", "-bf", "0", "-f", "avi",
                             os.path.join(folder, "my-video.avi")], check=True)
    # Ten seconds at 29.97 frames/s with a key frame every 12, and sound.
    subprocess.run(ffmpeg + ["-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001",
                             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000",
                             "-frames:v", "300", "-t", "10.01", "-map", "0:v", "-map", "1:a",
                             "-c:v", "mpeg4", "-q:v", "5", "-g", "12", "-bf", "0", "-c:a", "pcm_s16le",
                             "-f", "avi", os.path.join(folder, "holiday.avi")], check=True)


def run_block(block, world, work, bin_dir):
    """The differences between what the block shows and what its commands
    print, one text each."""
    folder = os.path.join(work, re.sub(r"\W", "_", block.where()))
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(world, folder)
    env = {"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
           "HOME": folder}
    for name in ["ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"]:
        if name in os.environ:
            env[name] = os.environ[name]
    problems = []
    for command, shown in commands(block):
        done = subprocess.run(["sh", "-c", PROGRAM_PATH.sub(bin_dir + "/", command)], cwd=folder, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        printed = done.stdout.decode("utf-8", "replace")
        expected = "\n".join(shown) + "\n" if shown else ""
        for normaliser in normalisers(block):
            printed = normaliser.sub("<normalised>", printed)
            expected = normaliser.sub("<normalised>", expected)
        if not shown_pattern(expected.split("\n")[:-1] if expected else []).fullmatch(printed):
            problems.append("%s: $ %s\n--- shown\n%s--- printed\n%s" % (block.where(), command, expected, printed))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--work", required=True)
    o = parser.parse_args()
    bin_dir = os.path.abspath(o.bin)

    found, missed = examples(o.root)
    problems = ["an example the extractor did not take: " + line for line in missed]
    shutil.rmtree(o.work, ignore_errors=True)
    world = os.path.join(o.work, "world")
    make_world(world, o.fixtures, bin_dir)
    for block in found:
        reason = skipped(block)
        if reason:
            print("%s: not run: %s" % (block.where(), reason))
            continue
        block_problems = run_block(block, world, o.work, bin_dir)
        problems += block_problems
        print("%s: %s" % (block.where(), "differs" if block_problems else "as shown"))
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
