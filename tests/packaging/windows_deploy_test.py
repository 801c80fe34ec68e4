"""scripts/windows-deploy.py on tiny PE files made here: the import tables it reads and the
folder it gathers."""

import contextlib
import importlib.util
import io
import os
import struct
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "windows-deploy.py")
spec = importlib.util.spec_from_file_location("windows_deploy", SCRIPT)
deploy = importlib.util.module_from_spec(spec)
spec.loader.exec_module(deploy)

SECTION_RVA = 0x1000
IMAGE_BASE = 0x140000000
IMAGE_BASE_32 = 0x400000


def make_pe(imports=(), delayed=(), pe32=False, old_delay=False):
    """A PE image whose one section holds the import and delay-load tables and the names."""
    names = b""
    name_rvas = []
    tables = 20 * (len(imports) + 1) + 32 * (len(delayed) + 1)
    for dll in list(imports) + list(delayed):
        name_rvas.append(SECTION_RVA + tables + len(names))
        names += dll.encode() + b"\0"
    body = b""
    for rva in name_rvas[: len(imports)]:
        body += struct.pack("<5I", 0, 0, 0, rva, 0)
    body += b"\0" * 20
    delay_rva = SECTION_RVA + len(body)
    for rva in name_rvas[len(imports) :]:
        if old_delay:
            body += struct.pack("<II", 0, IMAGE_BASE_32 + rva) + b"\0" * 24
        else:
            body += struct.pack("<II", 1, rva) + b"\0" * 24
    body += b"\0" * 32 + names

    directories = [(0, 0)] * 16
    if imports:
        directories[1] = (SECTION_RVA, 20 * len(imports))
    if delayed:
        directories[13] = (delay_rva, 32 * len(delayed))
    pe = 0x40
    optional_size = (96 if pe32 else 112) + 8 * 16
    raw = (pe + 24 + optional_size + 40 + 0x1FF) & ~0x1FF
    image_size = SECTION_RVA + ((len(body) + 0xFFF) & ~0xFFF)
    layout = struct.pack("<II16xII", 0x1000, 0x200, image_size, raw)
    if pe32:
        optional = struct.pack("<H26xI", 0x10B, IMAGE_BASE_32) + layout + struct.pack("<28xI", 16)
    else:
        optional = struct.pack("<H22xQ", 0x20B, IMAGE_BASE) + layout + struct.pack("<44xI", 16)
    optional += b"".join(struct.pack("<II", *d) for d in directories)
    coff = struct.pack("<HHIIIHH", 0x14C if pe32 else 0x8664, 1, 0, 0, 0, len(optional), 0x2022)
    section = struct.pack("<8sIIII12xI", b".idata", len(body), SECTION_RVA, len(body), raw, 0)
    image = b"MZ" + b"\0" * 0x3A + struct.pack("<I", pe) + b"PE\0\0" + coff + optional + section
    return image.ljust(raw, b"\0") + body


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


class ImportTable(unittest.TestCase):
    def test_reads_every_table_kind(self):
        cases = [
            ("PE32+", make_pe(["KERNEL32.dll", "Qt6Core.dll"]), ["KERNEL32.dll", "Qt6Core.dll"]),
            ("PE32", make_pe(["user32.dll"], pe32=True), ["user32.dll"]),
            ("delay-load", make_pe(["a.dll"], delayed=["b.dll"]), ["a.dll", "b.dll"]),
            ("old delay-load", make_pe(delayed=["c.dll"], pe32=True, old_delay=True), ["c.dll"]),
            ("no imports", make_pe(), []),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for label, image, expected in cases:
                with self.subTest(label):
                    path = write(os.path.join(tmp, label + ".dll"), image)
                    self.assertEqual(deploy.imported_dlls(path), expected)

    def test_refuses_what_is_not_a_pe_file(self):
        good = make_pe(["KERNEL32.dll"])
        cases = [
            ("text", b"#!/bin/sh\necho hi\n", "no MZ header"),
            ("MZ only", b"MZ" + b"\0" * 0x3A + struct.pack("<I", 0x40) + b"XX", "no PE header"),
            ("cut short", good[:0x60], "damaged"),
            ("name runs off the end", good[:-2], "damaged"),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for label, image, message in cases:
                with self.subTest(label):
                    path = write(os.path.join(tmp, "x.dll"), image)
                    with self.assertRaisesRegex(deploy.DeployError, message):
                        deploy.imported_dlls(path)


class Gather(unittest.TestCase):
    """A Qt prefix and a runtime folder of tiny DLLs, names in mixed case as on Windows."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        root = self.tmp.name
        self.qt = os.path.join(root, "qt")
        self.runtime = os.path.join(root, "runtime")
        self.dest = os.path.join(root, "dest")
        bin_ = os.path.join(self.qt, "bin")
        write(f"{bin_}/Qt6Core.dll", make_pe(["KERNEL32.dll", "libstdc++-6.dll"]))
        write(f"{bin_}/Qt6Gui.dll", make_pe(["Qt6Core.dll", "d3d11.dll"]))
        write(f"{bin_}/Qt6Widgets.dll", make_pe(["Qt6Gui.dll", "Qt6Core.dll"]))
        write(f"{bin_}/Qt6Test.dll", make_pe(["Qt6Core.dll"]))
        write(f"{self.runtime}/LIBSTDC++-6.DLL", make_pe(["libgcc_s_seh-1.dll"]))
        write(f"{self.runtime}/libgcc_s_seh-1.dll", make_pe(["msvcrt.dll"]))
        write(f"{self.runtime}/zlib1.dll", make_pe())
        plugins = os.path.join(self.qt, "plugins")
        write(f"{plugins}/platforms/qwindows.dll", make_pe(["Qt6Gui.dll", "dwmapi.dll"]))
        write(f"{plugins}/platforms/qminimal.dll", make_pe(["Qt6Gui.dll"]))
        write(f"{plugins}/styles/qwindowsvistastyle.dll", make_pe(["Qt6Widgets.dll"]))
        write(f"{plugins}/imageformats/qico.dll", make_pe(["Qt6Gui.dll"]))

    def tearDown(self):
        self.tmp.cleanup()

    def run_deploy(self, programs, plugins=()):
        return deploy.deploy(
            programs, self.qt, self.dest, [self.runtime], plugins, strip=False
        )

    def tree(self):
        found = []
        for folder, _, files in os.walk(self.dest):
            found += [os.path.relpath(os.path.join(folder, f), self.dest) for f in files]
        return sorted(found)

    def test_window_gets_its_libraries_plugins_and_qt_conf_only(self):
        window = write(os.path.join(self.tmp.name, "build", "app.exe"),
                       make_pe(["USER32.dll", "Qt6Widgets.dll", "KERNEL32.dll"]))
        cli = write(os.path.join(self.tmp.name, "build", "cli.exe"), make_pe(["KERNEL32.dll"]))
        written = self.run_deploy([window, cli])
        expected = [
            "LIBSTDC++-6.DLL", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "app.exe", "cli.exe",
            "libgcc_s_seh-1.dll", "plugins/platforms/qwindows.dll",
            "plugins/styles/qwindowsvistastyle.dll", "qt.conf",
        ]
        self.assertEqual(written, expected)
        self.assertEqual(self.tree(), expected)
        with open(os.path.join(self.dest, "qt.conf")) as f:
            self.assertIn("Plugins = plugins", f.read())

    def test_qt_free_program_and_extra_plugin(self):
        cli = write(os.path.join(self.tmp.name, "cli.exe"), make_pe(["kernel32.dll", "zlib1.dll"]))
        self.assertEqual(self.run_deploy([cli]), ["cli.exe", "zlib1.dll"])  # no qt.conf
        gui = write(os.path.join(self.tmp.name, "gui.exe"), make_pe(["Qt6Gui.dll"]))
        written = self.run_deploy([gui], ["imageformats/qico.dll"])
        self.assertIn("plugins/imageformats/qico.dll", written)
        self.assertIn("plugins/platforms/qwindows.dll", written)
        self.assertNotIn("plugins/styles/qwindowsvistastyle.dll", written)

    def test_missing_library_of_ours_is_an_error_naming_it(self):
        cases = [
            ("Qt6Network.dll", [], "Qt6Network.dll, needed by app.exe, is in none of"),
            ("libssp-0.dll", [], "libssp-0.dll, needed by app.exe"),
            ("Qt6Gui.dll", ["imageformats/qjpeg.dll"], "plugin imageformats/qjpeg.dll is missing"),
        ]
        for dll, plugins, message in cases:
            with self.subTest(dll):
                app = write(os.path.join(self.tmp.name, "app.exe"), make_pe([dll]))
                with self.assertRaisesRegex(deploy.DeployError, message):
                    self.run_deploy([app], plugins)

    def test_command_line_reports_errors_without_a_trace(self):
        bad = write(os.path.join(self.tmp.name, "bad.exe"), b"not a program")
        args = [bad, "--qt", self.qt, "--dest", self.dest, "--runtime", self.runtime, "--no-strip"]
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            self.assertEqual(deploy.main(args), 1)
        self.assertEqual(err.getvalue(), f"windows-deploy: {bad}: not a Windows program or "
                         "library (no MZ header)\n")


if __name__ == "__main__":
    sys.exit(unittest.main())
