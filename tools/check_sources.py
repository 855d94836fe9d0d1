#!/usr/bin/env python3
"""Checks that every C++ source file is named in a CMakeLists.txt: the build lists its
sources one by one, so a file nobody listed would silently not be built (nor its tests
run). Usage: check_sources.py [SOURCE_ROOT]"""
import os
import pathlib
import re
import sys

FOLDERS = ("hostsim", "crxapps", "platform", "tests", "bench", "fuzz")
WORD = re.compile(r"[A-Za-z0-9_.+-]+")


def unlisted(root):
    named = set()
    for dirpath, dirnames, filenames in os.walk(root):
        if pathlib.Path(dirpath) == root:  # not the build folders, nor .git
            dirnames[:] = [d for d in dirnames if not d.startswith(("build", "."))]
        if "CMakeLists.txt" in filenames:
            named.update(WORD.findall((pathlib.Path(dirpath) / "CMakeLists.txt").read_text(encoding="utf-8")))
    missing = []
    for folder in FOLDERS:
        for source in sorted((root / folder).rglob("*.cpp")):
            # Named as a file, or by its stem where a loop adds ".cpp" (tests/layers).
            if source.name not in named and source.stem not in named:
                missing.append(source.relative_to(root).as_posix())
    return missing


def main(argv):
    root = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    missing = unlisted(root)
    for rel in missing:
        print(f"{rel}: not named in any CMakeLists.txt, so it is not built")
    if not missing:
        print("every source file is named in a CMakeLists.txt")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
