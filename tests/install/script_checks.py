"""What the package test scripts share: a failed check ends the script
with its message, and a command is run with its output kept for that
message."""

import subprocess
import sys

SKIP = 77


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def run(command, cwd=None, env=None, expect=0, timeout=500):
    done = subprocess.run(command, capture_output=True, cwd=cwd, env=env, timeout=timeout)
    if expect is not None and done.returncode != expect:
        fail("%s: exit status %d, wanted %d\n%s%s" % (" ".join(command), done.returncode, expect,
                                                       done.stdout.decode(errors="replace"),
                                                       done.stderr.decode(errors="replace")))
    return done
