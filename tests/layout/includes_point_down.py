#!/usr/bin/env python3
"""tests/layout/includes_point_down.py SOURCE_DIR: every folder includes only folders below it in
the layout's order (the basics first, the shells last), so a lower room never needs a higher one.
"""
import pathlib
import re
import sys

ORDER = ["src/protocol", "src/args", "src/engine", "src/platform", "src/station",
         "src/production", "src/serial", "src/ui", "src/res", "src/pages", "src/app", "cli",
         "web", "sim", "tools"]
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"/]+)/')


def folder_of(top):
    for name in (top, "src/" + top):
        if name in ORDER:
            return name
    return None


def main(root):
    wrong = []
    for rank, folder in enumerate(ORDER):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                target = folder_of(match.group(1)) if match else None
                if target is not None and ORDER.index(target) > rank:
                    wrong.append(f"{path.relative_to(root)}:{number}: {line.strip()}")
    for text in wrong:
        print(text)
    if wrong:
        print(f"{len(wrong)} includes point up the layout ({' < '.join(ORDER)})", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
