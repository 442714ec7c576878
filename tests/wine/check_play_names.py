"""zevr-play.exe under Wine with names outside the ANSI code page, and a
--plugin that names a file rather than starting a search:

  - a recording and a module folder named in Latin, Cyrillic and CJK
    scripts open and load, and the summary prints their names whole (UTF-8
    into a pipe);
  - --plugin zevrff.dll, in a folder that holds no such file, is refused,
    although a zevrff.dll lies beside the program, where a search would
    find it;
  - --help does not offer -y for --decode, which this build lacks.

    check_play_names.py --windows-play PATH --module PATH --recording FILE
                        --wine-run PATH --prefix DIR --work-dir DIR
"""

import argparse
import os
import shutil
import subprocess
import sys

SKIP = 77
RECORDING = "запись 日本 é.zevr"
MODULE_FOLDER = "модуль 日本 é"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("--windows-play", "--module", "--recording", "--wine-run", "--prefix", "--work-dir"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    work = os.path.join(args.work_dir, "names")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, MODULE_FOLDER))
    shutil.copy(args.recording, os.path.join(work, RECORDING))
    shutil.copy(args.module, os.path.join(work, MODULE_FOLDER, "zevrff.dll"))
    problems = []

    def play(*arguments):
        result = subprocess.run([args.wine_run, args.prefix, args.windows_play, *arguments], cwd=work,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode == SKIP:
            print("Wine is not available")
            sys.exit(SKIP)
        return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")

    module = MODULE_FOLDER + "\\zevrff.dll"
    code, out, err = play("--plugin", module, RECORDING)
    if code != 0:
        problems.append(f"playing {RECORDING!r} with {module!r}: exit code {code}: {err.strip()}")
    for line in (f"File:           {RECORDING} (", f"Module:         {module}\n"):
        if line not in out:
            problems.append(f"the summary does not show {line!r}:\n{out}")

    # No zevrff.dll in the folder: the one beside the program must not be taken instead.
    code, out, err = play("--plugin", "zevrff.dll", RECORDING)
    wanted = "zevr-play: cannot load module zevrff.dll: "
    if code != 2 or not err.startswith(wanted):
        problems.append(f"--plugin zevrff.dll without such a file: exit code {code}, {err.strip()!r}; "
                        f"wanted 2 and {wanted!r}")

    # This build has no --decode, so -y's help does not offer it.
    code, out, err = play("--help")
    y_lines = [line for line in out.splitlines() if line.lstrip().startswith("-y ")]
    if code != 0 or len(y_lines) != 1 or "--decode" in y_lines[0]:
        problems.append(f"--help's -y: {y_lines!r} (exit code {code})")

    for problem in problems:
        print(problem)
    if not problems:
        print("names in three scripts open and print whole; --plugin loads only the file named")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
