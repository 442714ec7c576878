#!/usr/bin/env python3
"""The installed tree and the Debian package, checked the way a user meets
them. Each case compares with the build tree's own programs, so nothing here
restates what they print.

usage: install_test.py --build DIR --source DIR --version V --cmake CMAKE
                       --cpack CPACK --work DIR CASE
"""
import argparse
import fcntl
import gzip
import os
import re
import shutil
import sys
import tempfile

from script_checks import check, run, skip

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import markdown_links  # noqa: E402


def installed_files(source):
    """Every file an installation holds, relative to its prefix; nothing
    else may be there (no test program, no static library, no header)."""
    docs = ["share/doc/zevr/docs/" + name for name in os.listdir(os.path.join(source, "docs"))
            if name.endswith(".md") or name.endswith(".png")]
    return sorted([
        "bin/zevr-play",
        "bin/zevr-mux",
        "bin/zevr-serve",
        "lib/zevr/zevrff.so",
        "lib/zevr/zevr-play-render.so",
        "share/zevr/sample.zevr",
        "share/man/man1/zevr-play.1",
        "share/man/man1/zevr-mux.1",
        "share/man/man1/zevr-serve.1",
        "share/doc/zevr/README.md",
        "share/doc/zevr/copyright",
        "share/doc/zevr/changelog",
    ] + docs)


def packaged_paths(source):
    """The same under /usr in the package, with man pages and changelog
    compressed."""
    return sorted("usr/" + path + (".gz" if path.endswith(".1") or path.endswith("/changelog") else "")
                  for path in installed_files(source))


def files_under(root):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def field_value(text, name):
    """The value on the line "NAME: value" of zevr-play's summary or of a
    package's control fields."""
    match = re.search(r"^%s:\s+(.*)$" % re.escape(name), text, re.M)
    check(match, "no %s line in:\n%s" % (name, text))
    return match.group(1)


class Case:
    def __init__(self, options):
        self.o = options
        self.work = options.work
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.built_play = os.path.join(options.build, "bin", "zevr-play")
        self.built_mux = os.path.join(options.build, "bin", "zevr-mux")

    def path(self, *names):
        return os.path.join(self.work, *names)

    def avi(self):
        """A small MJPEG AVI made by ffmpeg."""
        out = self.path("input.avi")
        if not os.path.exists(out):
            run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1",
                 "-c:v", "mjpeg", "-f", "avi", out])
        return out

    def built_mux_output(self):
        out = self.path("built.zevr")
        if not os.path.exists(out):
            run([self.built_mux, self.avi(), out])
        return out

    def check_plays_sample(self, play, module, sample):
        """zevr-play run with no file, from a folder of its own: the sample
        and module it finds, and the same exchange as the build tree's."""
        elsewhere = tempfile.mkdtemp(dir=self.work)
        summary = run([play], cwd=elsewhere).stdout.decode()
        check(field_value(summary, "File").startswith(sample + " "), "sample: " + field_value(summary, "File"))
        check(field_value(summary, "Module") == module, "module: " + field_value(summary, "Module"))
        events = run([play, "--events"], cwd=elsewhere).stdout
        reference = run([self.built_play, "--events", os.path.join(self.o.source, "samples", "sample.zevr")]).stdout
        check(events == reference, "%s --events differs from the build tree's zevr-play" % play)

    def check_converts(self, mux, play):
        """The installed zevr-mux writes what the build tree's writes, and
        the installed zevr-play plays it."""
        out = self.path("installed.zevr")
        if os.path.exists(out):
            os.remove(out)
        run([mux, self.avi(), out])
        with open(out, "rb") as a, open(self.built_mux_output(), "rb") as b:
            check(a.read() == b.read(), "%s wrote another recording than the build tree's zevr-mux" % mux)
        run([play, "--quiet", out])

    def package_path(self):
        arch = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
        return os.path.join(self.o.build, "packages", "zevr_%s_%s.deb" % (self.o.version, arch))

    def build_package(self):
        """cpack writes zevr_<version>_<arch>.deb into the build's packages folder."""
        deb = self.package_path()
        if os.path.exists(deb):
            os.remove(deb)
        run([self.o.cpack, "--config", os.path.join(self.o.build, "CPackConfig.cmake"), "-G", "DEB"],
            cwd=self.o.build)
        check(os.path.isfile(deb), "cpack wrote no " + deb)
        return deb

    def built_package(self):
        """The .deb that the package case made, which the other cases only read."""
        deb = self.package_path()
        check(os.path.isfile(deb), "no %s: the install.package case makes it first" % deb)
        return deb


def case_package(c):
    """Makes the .deb once, for the cases that check it."""
    c.build_package()


def case_moved_prefix(c):
    first = c.path("first")
    run([c.o.cmake, "--install", c.o.build, "--prefix", first, "--strip"])
    expected = installed_files(c.o.source)
    check(files_under(first) == expected, "installed files: %s" % files_under(first))

    # Nothing of the build is compiled in: the installed tree must work
    # when the build and the sources are gone, so neither path may appear.
    for name in expected:
        with open(os.path.join(first, name), "rb") as f:
            content = f.read()
        for tree in [os.path.realpath(c.o.source), os.path.realpath(c.o.build)]:
            check(tree.encode() not in content, "%s holds the path %s" % (name, tree))

    # The installed README's and manuals' links lead to installed files and
    # to headings that are there.
    broken = markdown_links.broken_links(os.path.join(first, "share", "doc", "zevr"))
    check(not broken, "links of the installed docs that lead nowhere:\n" + "\n".join(broken))

    moved = c.path("moved", "elsewhere")
    os.makedirs(os.path.dirname(moved))
    os.rename(first, moved)
    play = os.path.join(moved, "bin", "zevr-play")
    c.check_plays_sample(play, os.path.join(moved, "lib", "zevr", "zevrff.so"),
                         os.path.join(moved, "share", "zevr", "sample.zevr"))
    c.check_converts(os.path.join(moved, "bin", "zevr-mux"), play)

    # Each man page renders, names its program and lists every option that
    # the program's --help lists.
    for program in ["zevr-play", "zevr-mux", "zevr-serve"]:
        page = os.path.join(moved, "share", "man", "man1", program + ".1")
        env = dict(os.environ, MANWIDTH="100", MAN_KEEP_FORMATTING="")
        text = run(["man", "-l", "-P", "cat", page], env=env).stdout.decode()
        text = re.sub(r".\x08", "", text)
        check(re.search(r"^NAME\s*\n\s+%s - \S" % re.escape(program), text, re.M), "%s: no NAME\n%s" % (page, text))
        helped = run([os.path.join(moved, "bin", program), "--help"]).stdout.decode()
        for option in sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z-]+", helped))):
            check(option in text, "%s does not mention %s" % (page, option))


def package_fields(deb):
    return run(["dpkg-deb", "-f", deb]).stdout.decode()


def packaged_files(deb):
    listing = run(["dpkg-deb", "-c", deb]).stdout.decode().splitlines()
    entries = [line.split()[-1] for line in listing]
    return sorted(e[2:] for e in entries if not e.endswith("/"))


def needed_packages(root):
    """The Debian packages that hold the shared libraries the packaged
    programs and modules need themselves (their NEEDED entries), each as the
    dynamic loader finds it here."""
    packages = set()
    for name in ["usr/bin/zevr-play", "usr/bin/zevr-mux", "usr/bin/zevr-serve", "usr/lib/zevr/zevrff.so",
                 "usr/lib/zevr/zevr-play-render.so"]:
        path = os.path.join(root, name)
        if not os.path.exists(path):
            continue
        dump = run(["objdump", "-p", path]).stdout.decode()
        found = dict(re.findall(r"^\s+(\S+) => (/\S+)", run(["ldd", path]).stdout.decode(), re.M))
        for library in re.findall(r"^\s+NEEDED\s+(\S+)$", dump, re.M):
            check(library in found, "%s needs %s, which the loader does not find" % (name, library))
            owner = run(["dpkg", "-S", found[library]], expect=None)
            if owner.returncode != 0:
                owner = run(["dpkg", "-S", os.path.realpath(found[library])])
            packages.add(owner.stdout.decode().split(":")[0].strip())
    return packages


def case_debian_package(c):
    deb = c.built_package()
    fields = package_fields(deb)

    def field(name):
        return field_value(fields, name)

    check(re.search(r"^Package: zevr$", fields, re.M), fields)
    check(re.search(r"^Version: %s$" % re.escape(c.o.version), fields, re.M), fields)
    check(re.search(r"^Maintainer: .+ <[^@\s]+@[^@\s]+>$", fields, re.M), fields)
    check(re.search(r"^Description: \S.*\n(?: \S.*\n)+", fields, re.M), "no long description:\n" + fields)
    check(packaged_files(deb) == packaged_paths(c.o.source), "packaged files: %s" % packaged_files(deb))

    root = c.path("root")
    run(["dpkg-deb", "-x", deb, root])
    depends = {d.split()[0] for d in field("Depends").split(", ")}
    needed = needed_packages(root)
    check(needed, "no shared library found for the packaged programs")
    for package in needed:
        check(package in depends, "Depends (%s) lacks %s" % (field("Depends"), package))
    # The renderer finds each codec's decoder through libavformat's tag table.
    if os.path.exists(os.path.join(root, "usr/lib/zevr/zevr-play-render.so")):
        check(any(d.startswith("libavformat") for d in depends), "Depends (%s) lacks libavformat" % field("Depends"))

    with open(os.path.join(c.o.source, "LICENSE")) as f:
        notice = f.readline().strip()
    with open(os.path.join(root, "usr/share/doc/zevr/copyright")) as f:
        copyright_text = f.read()
    check(copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
          "copyright is not in Debian's machine-readable format")
    check(notice in copyright_text, "copyright lacks the notice " + notice)
    with gzip.open(os.path.join(root, "usr/share/doc/zevr/changelog.gz"), "rt") as f:
        check(f.readline().startswith("zevr (%s) " % c.o.version), "changelog does not start with this version")

    # lintian fails on errors by itself; its error lines are shown too.
    report = run(["lintian", deb], expect=None)
    errors = [line for line in report.stdout.decode().splitlines() if line.startswith("E:")]
    check(report.returncode == 0 and not errors, "lintian: %s\n%s" % (errors, report.stderr.decode()))

    # Unpacked anywhere, the /usr tree plays and converts as installed.
    usr = os.path.join(root, "usr")
    play = os.path.join(usr, "bin", "zevr-play")
    c.check_plays_sample(play, os.path.join(usr, "lib", "zevr", "zevrff.so"),
                         os.path.join(usr, "share", "zevr", "sample.zevr"))
    c.check_converts(os.path.join(usr, "bin", "zevr-mux"), play)


def apt_plan(c, deb):
    """The packages apt would install for the .deb on a system that has
    nothing installed yet: a simulation with an empty dpkg database, from the
    machine's package lists."""
    lists = "/var/lib/apt/lists"
    if not os.path.isdir(lists) or not any("_Packages" in n for n in os.listdir(lists)):
        skip("no apt package lists here (apt-get update was never run)")
    status = c.path("empty-status")
    open(status, "w").close()
    done = run(["apt-get", "install", "--simulate", "--no-install-recommends", "-o", "Dir::State::status=" + status,
                "-o", "Debug::NoLocking=1", os.path.abspath(deb)])
    plan = done.stdout.decode()
    installs = set(re.findall(r"^Inst (\S+)", plan, re.M))
    check("zevr" in installs, "apt would not install zevr:\n" + plan)
    return installs, plan


def case_debian_package_on_a_fresh_system(c):
    deb = c.built_package()
    installs, plan = apt_plan(c, deb)
    depends = {d.split()[0] for d in field_value(package_fields(deb), "Depends").split(", ")}
    for package in depends:
        check(package in installs, "apt would not bring %s:\n%s" % (package, plan))


def case_debian_package_in_a_bare_root(c):
    """A root that holds only what apt would install for the package: the
    files of each package of its plan (taken from this machine's installed
    copies, since nothing may be downloaded) and the unpacked .deb, laid out
    with merged /usr as a new Debian system is. The programs run in it,
    through chroot, must play and convert."""
    if os.geteuid() != 0:
        skip("chroot needs root")
    deb = c.built_package()
    installs, _ = apt_plan(c, deb)
    arch = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
    root = c.path("root")
    os.makedirs(os.path.join(root, "usr"))
    for top in ["bin", "sbin", "lib", "lib64"]:
        os.makedirs(os.path.join(root, "usr", top), exist_ok=True)
        os.symlink("usr/" + top, os.path.join(root, top))
    # A planned package that is not installed here may be one that another
    # planned package provides (a transitional name); its files come with
    # that one.
    provided = set()
    for line in run(["dpkg-query", "-W", "-f=${Package} ${Provides}\n"]).stdout.decode().splitlines():
        provider, _, names = line.partition(" ")
        if provider in installs:
            provided.update(n.strip().split(" ")[0] for n in names.split(",") if n.strip())
    # usrmerge converts a split /usr into a merged one. apt plans it, as the
    # first choice of "usrmerge | usr-is-merged", for a system that has
    # nothing; a merged system (this one, and the root built here) has the
    # other choice instead, whose files stand in for it.
    stand_ins = {"usrmerge": "usr-is-merged"}
    for package in sorted(installs - {"zevr"}):
        listed = run(["dpkg", "-L", "%s:%s" % (package, arch)], expect=None)
        if listed.returncode != 0:
            listed = run(["dpkg", "-L", package], expect=None)
        if listed.returncode != 0 and package in stand_ins:
            listed = run(["dpkg", "-L", stand_ins[package]], expect=None)
        if listed.returncode != 0:
            if package in provided:
                continue
            skip("%s, which apt would install, is not installed here to copy from" % package)
        for name in listed.stdout.decode().splitlines():
            if not name.startswith("/") or os.path.isdir(name) and not os.path.islink(name):
                continue
            target = os.path.join(root, name.lstrip("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.islink(name):
                if not os.path.lexists(target):
                    os.symlink(os.readlink(name), target)
            elif os.path.isfile(name):
                shutil.copy2(name, target)
    run(["dpkg-deb", "-x", deb, root])


    def inside(*command):
        return ["chroot", root, *command]

    reference = run([c.built_play, "--events", os.path.join(c.o.source, "samples", "sample.zevr")]).stdout
    summary = run(inside("/usr/bin/zevr-play")).stdout.decode()
    check(field_value(summary, "File").startswith("/usr/share/zevr/sample.zevr "), summary)
    check(field_value(summary, "Module") == "/usr/lib/zevr/zevrff.so", summary)
    check(run(inside("/usr/bin/zevr-play", "--events")).stdout == reference,
          "zevr-play in the bare root differs from the build tree's")
    shutil.copy(c.avi(), os.path.join(root, "input.avi"))
    run(inside("/usr/bin/zevr-mux", "/input.avi", "/output.zevr"))
    with open(os.path.join(root, "output.zevr"), "rb") as a, open(c.built_mux_output(), "rb") as b:
        check(a.read() == b.read(), "zevr-mux in the bare root wrote another recording")
    # The renderer module, where the build has one, with FFmpeg's libraries
    # and SDL2 behind it: the same contact sheet as the build tree's.
    if os.path.exists(os.path.join(root, "usr/lib/zevr/zevr-play-render.so")):
        built_sheet = c.path("built-sheet.png")
        run([c.built_play, "--quiet", "--thumbnails", built_sheet, os.path.join(c.o.source, "samples", "sample.zevr")])
        run(inside("/usr/bin/zevr-play", "--quiet", "--thumbnails", "/sheet.png"))
        with open(os.path.join(root, "sheet.png"), "rb") as a, open(built_sheet, "rb") as b:
            check(a.read() == b.read(), "the contact sheet made in the bare root differs from the build tree's")
    # The root is large; kept only when a check fails.
    shutil.rmtree(root)


def case_debian_package_installed_and_removed(c):
    """apt-get install of the .deb on this machine, the programs used from
    the PATH, then apt-get remove; every file it brought must be gone."""
    if os.geteuid() != 0:
        skip("installing a package needs root")
    # The package goes into this machine's own dpkg database, so a run of this
    # test from another build tree or checkout at the same time would install
    # and remove it under this one: the second waits for the first to end.
    lock_folder = "/run/lock" if os.path.isdir("/run/lock") else tempfile.gettempdir()
    lock = open(os.path.join(lock_folder, "zevr-package-test.lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    state = run(["dpkg-query", "-W", "-f=${db:Status-Status}", "zevr"], expect=None).stdout.decode()
    if state not in ("", "not-installed"):
        skip("zevr is already installed here (%s); this test leaves it alone" % state)
    deb = c.built_package()
    files = ["/" + name for name in packaged_files(deb)]
    present = [name for name in files if os.path.lexists(name)]
    if present:
        skip("files the package would bring are already here: %s" % present)

    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    apt = ["apt-get", "-y", "-o", "DPkg::Lock::Timeout=300"]
    run(apt + ["install", "--no-install-recommends", os.path.abspath(deb)], env=env)
    try:
        for name in files:
            check(os.path.isfile(name), "installed package lacks " + name)
        play = shutil.which("zevr-play", path=os.environ.get("PATH", "/usr/bin:/bin"))
        check(play == "/usr/bin/zevr-play", "zevr-play on the PATH is %s" % play)
        c.check_plays_sample(play, "/usr/lib/zevr/zevrff.so", "/usr/share/zevr/sample.zevr")
        c.check_converts(shutil.which("zevr-mux"), play)
    finally:
        run(apt + ["remove", "zevr"], env=env)
    left = [name for name in files if os.path.lexists(name)]
    check(not left, "apt-get remove left %s" % left)
    for folder in ["/usr/lib/zevr", "/usr/share/zevr", "/usr/share/doc/zevr"]:
        check(not os.path.lexists(folder), "apt-get remove left the folder " + folder)
    # dpkg keeps the record of a removed package that has a postrm (CPack's
    # ldconfig call) until it is purged, as docs/install.md says; no file of
    # it is left.
    state = run(["dpkg-query", "-W", "-f=${db:Status-Status}", "zevr"], expect=None).stdout.decode()
    check(state == "config-files", "after apt-get remove, zevr is %r, not config-files" % state)
    run(apt + ["purge", "zevr"], env=env)
    state = run(["dpkg-query", "-W", "-f=${db:Status-Status}", "zevr"], expect=None).stdout.decode()
    check(state in ("", "not-installed"), "zevr is still %s after purge" % state)


def main():
    parser = argparse.ArgumentParser()
    for name in ["build", "source", "version", "cmake", "cpack", "work"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("case")
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    options.work = os.path.abspath(options.work)
    globals()["case_" + options.case](Case(options))
    print("ok")


if __name__ == "__main__":
    main()
