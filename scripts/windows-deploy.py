#!/usr/bin/env python3
"""Gathers Windows programs and the DLLs they load into one folder that runs on its own.

scripts/windows-deploy.py EXE... --qt PREFIX --dest DIR [--runtime DIR]... [--plugin PATH]...
                          [--no-strip]

Each program's import table (and delay-load table) is read from the PE file itself; the DLLs it
names are looked for, without regard to case, in the Qt prefix's bin, then in the mingw-w64
runtime folders, and copied with what they import in turn. A DLL found in none of them is the
system's (kernel32, user32, ...) and is left out; a Qt or mingw runtime DLL found nowhere is an
error, since the folder would not start on a user's machine. Qt loads its platform plugin and
style at run time, not through imports: those go to DIR/plugins, with a qt.conf that says so
(without it Qt guesses its prefix from where its DLLs are). Everything copied is stripped.
Prints each file written, relative to DIR.
"""

import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys

# Plugins Qt loads once a module is there, relative to the prefix's plugins folder.
PLUGINS_FOR = {
    "qt6gui.dll": ["platforms/qwindows.dll"],
    "qt6widgets.dll": ["styles/qwindowsvistastyle.dll"],
}
# Names that are never the system's: not finding one is a broken deployment.
OURS = ("qt6", "lib")
QT_CONF = "[Paths]\r\nPrefix = .\r\nPlugins = plugins\r\n"


class DeployError(Exception):
    pass


def _u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def _u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def imported_dlls(path):
    """The DLL names a PE file imports, directly or delay-loaded, in table order."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        return _imports(data)
    except (struct.error, IndexError, ValueError) as e:
        raise DeployError(f"{path}: damaged PE file ({e})") from None
    except DeployError as e:
        raise DeployError(f"{path}: {e}") from None


def _imports(data):
    if data[:2] != b"MZ":
        raise DeployError("not a Windows program or library (no MZ header)")
    pe = _u32(data, 0x3C)
    if data[pe : pe + 4] != b"PE\0\0":
        raise DeployError("not a Windows program or library (no PE header)")
    sections = _u16(data, pe + 6)
    optional = pe + 24
    magic = _u16(data, optional)
    if magic == 0x20B:  # PE32+
        image_base = struct.unpack_from("<Q", data, optional + 24)[0]
        directories = optional + 112
        count = _u32(data, optional + 108)
    elif magic == 0x10B:  # PE32
        image_base = _u32(data, optional + 28)
        directories = optional + 96
        count = _u32(data, optional + 92)
    else:
        raise DeployError(f"unknown optional header kind {magic:#x}")
    table = optional + _u16(data, pe + 20)
    spans = []
    for i in range(sections):
        at = table + 40 * i
        vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, at + 8)
        spans.append((vaddr, max(vsize, rsize), raw))

    def offset(rva):
        for vaddr, size, raw in spans:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr
        raise DeployError(f"address {rva:#x} is in no section")

    def name(rva):
        at = offset(rva)
        end = data.index(b"\0", at)
        return data[at:end].decode("ascii")

    def directory(index):
        if index >= count:
            return 0
        return _u32(data, directories + 8 * index)

    names = []
    import_rva = directory(1)
    if import_rva:
        at = offset(import_rva)
        while True:
            descriptor = struct.unpack_from("<5I", data, at)
            if descriptor[3] == 0:
                break
            names.append(name(descriptor[3]))
            at += 20
    delay_rva = directory(13)
    if delay_rva:
        at = offset(delay_rva)
        while True:
            attributes, name_ref = struct.unpack_from("<II", data, at)
            if name_ref == 0:
                break
            # Old linkers stored addresses, not RVAs, and left bit 0 clear.
            names.append(name(name_ref if attributes & 1 else name_ref - image_base))
            at += 32
    return names


def _index(folders):
    """Lower-case file name -> path; the first folder that has a name wins."""
    found = {}
    for folder in folders:
        if not os.path.isdir(folder):
            continue
        for entry in sorted(os.listdir(folder)):
            path = os.path.join(folder, entry)
            if entry.lower().endswith(".dll") and os.path.isfile(path):
                found.setdefault(entry.lower(), path)
    return found


def plan(programs, qt_prefix, runtime_folders, extra_plugins=()):
    """Maps each file to write (relative to the destination) to its source."""
    available = _index([os.path.join(qt_prefix, "bin")] + list(runtime_folders))
    files = {}
    plugins = list(extra_plugins)
    queue = []
    for program in programs:
        files[os.path.basename(program)] = program
        queue.append(program)
    while queue:
        current = queue.pop(0)
        for dll in imported_dlls(current):
            key = dll.lower()
            source = available.get(key)
            if source is None:
                if key.startswith(OURS):
                    searched = ", ".join([os.path.join(qt_prefix, "bin")] + list(runtime_folders))
                    raise DeployError(
                        f"{dll}, needed by {os.path.basename(current)}, is in none of {searched}"
                    )
                continue  # the system's
            target = os.path.basename(source)
            if target not in files:
                files[target] = source
                queue.append(source)
                plugins += [p for p in PLUGINS_FOR.get(key, []) if p not in plugins]
        if not queue and plugins:
            for plugin in plugins:
                source = os.path.join(qt_prefix, "plugins", plugin)
                if not os.path.isfile(source):
                    raise DeployError(f"Qt plugin {plugin} is missing from {qt_prefix}/plugins")
                target = "plugins/" + plugin
                if target not in files:
                    files[target] = source
                    queue.append(source)
            plugins = []
    return files


def default_runtime_folders():
    gcc = sorted(glob.glob("/usr/lib/gcc/x86_64-w64-mingw32/*-posix"))
    return gcc[-1:] + ["/usr/x86_64-w64-mingw32/lib"]


def deploy(programs, qt_prefix, dest, runtime_folders, extra_plugins=(), strip=True):
    files = plan(programs, qt_prefix, runtime_folders, extra_plugins)
    written = []
    for target, source in sorted(files.items()):
        path = os.path.join(dest, target)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if strip:
            subprocess.run(
                ["x86_64-w64-mingw32-strip", "--strip-unneeded", "-o", path, source], check=True
            )
        else:
            shutil.copyfile(source, path)
        written.append(target)
    if any(t.startswith("plugins/") for t in files):
        with open(os.path.join(dest, "qt.conf"), "w", newline="") as f:
            f.write(QT_CONF)
        written.append("qt.conf")
    return sorted(written)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("programs", nargs="+", metavar="EXE")
    parser.add_argument("--qt", required=True, metavar="PREFIX", help="the Windows Qt's prefix")
    parser.add_argument("--dest", required=True, metavar="DIR")
    parser.add_argument(
        "--runtime",
        action="append",
        metavar="DIR",
        help="a folder of compiler runtime DLLs (default: mingw-w64's)",
    )
    parser.add_argument(
        "--plugin", action="append", default=[], metavar="PATH", help="e.g. imageformats/qico.dll"
    )
    parser.add_argument("--no-strip", action="store_true", help="copy without stripping")
    args = parser.parse_args(argv)
    runtime = args.runtime if args.runtime else default_runtime_folders()
    try:
        written = deploy(
            args.programs, args.qt, args.dest, runtime, args.plugin, strip=not args.no_strip
        )
    except (DeployError, OSError, subprocess.CalledProcessError) as e:
        print(f"windows-deploy: {e}", file=sys.stderr)
        return 1
    for target in written:
        print(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
