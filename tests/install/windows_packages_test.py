#!/usr/bin/env python3
"""The Windows zip and installer, used as a user uses them: the installer run
silently under Wine in a prefix made for the test, the installed tools run,
then the uninstaller; the zip read. The Linux build's programs give the
reference output.

usage: windows_packages_test.py --packages DIR --version V --source DIR
           --wine-run SCRIPT --linux-build DIR --work DIR [--with-mux] CASE
"""
import argparse
import os
import re
import shutil
import sys
import zipfile

import pefile

from script_checks import SKIP, check, run

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import markdown_links  # noqa: E402

# Without spaces: Wine quotes an argument that has one, and NSIS takes /D=
# only unquoted, as a Windows command line gives it.
INSTALL_DIR = r"C:\ZevrolanTest\Zevrolan"
PLUGIN_DIR = r"C:\RealSystem\Plugins"


def files_under(root):
    """Every file below root, by its path from there with "/"."""
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def version_block(data):
    """The string table of a PE image's version block, and its fixed file
    version as four numbers."""
    image = pefile.PE(data=data)
    check(hasattr(image, "VS_FIXEDFILEINFO"), "no version block")
    fixed = image.VS_FIXEDFILEINFO[0]
    numbers = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16,
               fixed.FileVersionLS & 0xFFFF)
    strings = {}
    for info in image.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return numbers, strings


class Case:
    def __init__(self, o):
        self.o = o
        shutil.rmtree(o.work, ignore_errors=True)
        os.makedirs(o.work)
        self.prefix = os.path.join(o.work, "wine-prefix")
        base = "zevr-%s-win32" % o.version
        self.zip = os.path.join(o.packages, base + ".zip")
        self.setup = os.path.join(o.packages, base + "-setup.exe")
        self.programs = ["zevr-play.exe"] + (["zevr-mux.exe"] if o.with_mux else [])
        docs = ["docs/" + name for name in os.listdir(os.path.join(o.source, "docs"))
                if name.endswith(".md") or name.endswith(".png")]
        self.shipped = sorted(self.programs + ["zevrff.dll", "sample.zevr", "README.md", "LICENSE"] + docs)
        self.linux_play = os.path.join(o.linux_build, "bin", "zevr-play")
        self.linux_mux = os.path.join(o.linux_build, "bin", "zevr-mux")

    def unix(self, windows_path):
        """Where a C: path of the prefix lies on this side."""
        check(windows_path[:3].upper() == "C:\\", windows_path)
        return os.path.join(self.prefix, "drive_c", *windows_path[3:].split("\\"))

    def wine(self, *arguments, expect=0):
        done = run([self.o.wine_run, self.prefix, *arguments], cwd=self.o.work, expect=expect)
        # An installer or uninstaller may leave work to a child process (the
        # uninstaller runs from a copy of itself); wait for all of them.
        run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=self.prefix))
        return done

    def registry(self):
        with open(os.path.join(self.prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def uninstall_entry(self):
        text = self.registry()
        match = re.search(r"^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\zevr\][^\n]*\n"
                          r"((?:[^\[\n][^\n]*\n)*)", text, re.M)
        return match.group(1) if match else None

    def check_binary(self, name, data):
        numbers, strings = version_block(data)
        version = tuple(int(n) for n in self.o.version.split(".")) + (0,)
        check(numbers == version, "%s: file version %s" % (name, numbers))
        check(strings.get("OriginalFilename") == name, "%s: OriginalFilename %s" % (name, strings))
        check(strings.get("FileVersion") == "%s.0" % self.o.version, "%s: FileVersion %s" % (name, strings))
        check(strings.get("CompanyName") == "Zevrolan Systems", "%s: CompanyName %s" % (name, strings))
        check(strings.get("FileDescription"), "%s: no FileDescription" % name)

    def check_source_copy(self, name, data):
        source = {"sample.zevr": "samples/sample.zevr"}.get(name, name)
        with open(os.path.join(self.o.source, source), "rb") as f:
            check(data == f.read(), "%s differs from %s" % (name, source))

    def install(self, *options, fresh=True, install_dir=INSTALL_DIR, command_line=None):
        """A silent install; into a new prefix unless `fresh` is False. `command_line`: the installer's
        arguments as given, in place of /S, the options and /D= last."""
        if fresh and os.path.exists(self.prefix):
            shutil.rmtree(self.prefix)
        self.install_dir = install_dir
        self.wine(self.setup, *(command_line or ["/S", *options, "/D=" + install_dir]))
        folder = self.unix(install_dir)
        found = files_under(folder)
        check(found == sorted(self.shipped + ["Uninstall.exe"]), "installed: %s" % found)
        broken = markdown_links.broken_links(folder)
        check(not broken, "links of the installed docs that lead nowhere:\n" + "\n".join(broken))
        for name in self.shipped:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            if name.endswith(".exe") or name.endswith(".dll"):
                self.check_binary(name, data)
            else:
                self.check_source_copy(name, data)
        entry = self.uninstall_entry()
        check(entry is not None, "no uninstaller registered")
        check('"UninstallString"="\\"%s\\\\Uninstall.exe\\""' % install_dir.replace("\\", "\\\\") in entry,
              "uninstaller entry:\n" + entry)
        return entry

    def check_installed_tools(self):
        play = INSTALL_DIR + "\\zevr-play.exe"
        summary = self.wine(play).stdout.decode()
        check(re.search(r"^File:\s+%s (\(|$)" % re.escape(INSTALL_DIR + "\\sample.zevr"), summary, re.M),
              "the installed zevr-play did not play the installed sample:\n" + summary)
        check(re.search(r"^Module:\s+%s\r?$" % re.escape(INSTALL_DIR + "\\zevrff.dll"), summary, re.M),
              "the installed zevr-play did not load the installed DLL:\n" + summary)
        events = self.wine(play, "--events").stdout
        if os.path.exists(self.linux_play):
            reference = run([self.linux_play, "--events", os.path.join(self.o.source, "samples", "sample.zevr")])
            check(events == reference.stdout, "zevr-play.exe --events differs from the Linux zevr-play's")
        else:
            print("note: no Linux zevr-play at %s; the events are not compared" % self.linux_play)
        if self.o.with_mux:
            check(os.path.exists(self.linux_mux), "no Linux zevr-mux at %s to compare with" % self.linux_mux)
            avi = os.path.join(self.unix("C:\\"), "input.avi")
            run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1",
                 "-c:v", "mjpeg", "-f", "avi", avi])
            self.wine(INSTALL_DIR + "\\zevr-mux.exe", "C:\\input.avi", "C:\\output.zevr")
            linux = os.path.join(self.o.work, "linux.zevr")
            run([self.linux_mux, avi, linux])
            with open(self.unix("C:\\output.zevr"), "rb") as a, open(linux, "rb") as b:
                check(a.read() == b.read(), "zevr-mux.exe wrote another recording than the Linux zevr-mux")

    def uninstall(self, gone=(), kept=()):
        """The silent uninstall: the install folder goes, and so must each folder of `gone` (the
        folders the installer made); each of `kept` (which were there before) must stay."""
        self.wine(self.install_dir + "\\Uninstall.exe", "/S")
        check(not os.path.exists(self.unix(self.install_dir)), "the install folder is still there: %s" %
              (os.listdir(self.unix(self.install_dir)) if os.path.isdir(self.unix(self.install_dir)) else ""))
        check(self.uninstall_entry() is None, "the uninstaller is still registered")
        for folder in gone:
            check(not os.path.exists(self.unix(folder)), "%s, which the installer made, is still there" % folder)
        for folder in kept:
            check(os.path.isdir(self.unix(folder)), "%s, which was there before, was removed" % folder)


def case_installer(c):
    """Installed with a plug-in folder that already holds another plug-in,
    which the uninstaller must leave alone."""
    if os.path.exists(c.prefix):
        shutil.rmtree(c.prefix)
    run([c.o.wine_run, "--init", c.prefix])
    plugins = c.unix(PLUGIN_DIR)
    os.makedirs(plugins)
    other = os.path.join(plugins, "other.dll")
    with open(other, "wb") as f:
        f.write(b"another host's plug-in")
    c.install("/PLUGINDIR=" + PLUGIN_DIR, fresh=False)
    with open(os.path.join(plugins, "zevrff.dll"), "rb") as a, \
         open(os.path.join(c.unix(INSTALL_DIR), "zevrff.dll"), "rb") as b:
        check(a.read() == b.read(), "the plug-in folder's zevrff.dll is not the installed one")
    check(sorted(os.listdir(plugins)) == ["other.dll", "zevrff.dll"], "plug-in folder: %s" % os.listdir(plugins))
    c.check_installed_tools()
    c.uninstall(gone=[r"C:\ZevrolanTest"], kept=[PLUGIN_DIR])
    check(sorted(os.listdir(plugins)) == ["other.dll"], "plug-in folder after uninstall: %s" % os.listdir(plugins))


def case_installer_makes_the_plugin_folder(c):
    """A plug-in folder whose parents are missing too, typed as a person types it: unquoted, its value
    with spaces running up to the next option. Every folder the installer made goes again, and only those."""
    plugin_dir = r"C:\Program Files\Player\Plugins"
    entry = c.install(command_line=["/S", "/PLUGINDIR=C:\\Program", "Files\\Player\\Plugins", "/D=" + INSTALL_DIR])
    check(os.path.isfile(os.path.join(c.unix(plugin_dir), "zevrff.dll")), "no zevrff.dll in the plug-in folder")
    check('"PluginFolder"="%s"' % plugin_dir.replace("\\", "\\\\") in entry, "entry:\n" + entry)
    c.uninstall(gone=[r"C:\Program Files\Player", r"C:\ZevrolanTest"], kept=[r"C:\Program Files"])


def case_installer_quoted_options(c):
    """Options quoted one argument each, as programs that build a command line send them (Wine quotes each
    argument with a space): each ends at its closing quote."""
    plugin_dir, install_dir = r"C:\Host Plugins", r"C:\Program Files\Zevrolan"
    entry = c.install(command_line=["/S", "/PLUGINDIR=" + plugin_dir, "/D=" + install_dir], install_dir=install_dir)
    check(sorted(os.listdir(c.unix(plugin_dir))) == ["zevrff.dll"], "plug-in folder: %s" % os.listdir(c.unix(plugin_dir)))
    check('"PluginFolder"="%s"' % plugin_dir.replace("\\", "\\\\") in entry, "entry:\n" + entry)
    c.uninstall(gone=[plugin_dir], kept=[r"C:\Program Files"])


def case_installer_without_plugin_folder(c):
    entry = c.install()
    check("PluginFolder" not in entry, "a plug-in folder was recorded:\n" + entry)
    c.check_installed_tools()
    c.uninstall()


def case_zip(c):
    with zipfile.ZipFile(c.zip) as archive:
        base = "zevr-%s-win32/" % c.o.version
        names = sorted(n for n in archive.namelist() if not n.endswith("/"))
        check(names == sorted(base + n for n in c.shipped), "zip holds %s" % names)
        for name in c.shipped:
            data = archive.read(base + name)
            if name.endswith(".exe") or name.endswith(".dll"):
                c.check_binary(name, data)
            else:
                c.check_source_copy(name, data)


def main():
    parser = argparse.ArgumentParser()
    for name in ["packages", "version", "source", "wine-run", "linux-build", "work"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--with-mux", action="store_true")
    parser.add_argument("case")
    o = parser.parse_args()
    o.work = os.path.abspath(o.work)
    if o.case != "zip" and not shutil.which("wine"):
        print("SKIPPED: wine is not installed")
        sys.exit(SKIP)
    globals()["case_" + o.case](Case(o))
    print("ok")


if __name__ == "__main__":
    main()
