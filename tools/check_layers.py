#!/usr/bin/env python3
"""Checks the include layers: each area of hostsim/ includes only areas below it, and
the module (crxapps/, platform/win32/) includes only the host interface, itself and
the standard library. Usage: check_layers.py [SOURCE_ROOT] | --self-test"""
import pathlib
import re
import sys

# Bottom to top. An area may include its own headers and those of lower rows only;
# areas in one row are peers and may not include each other.
LAYERS = [
    ["base"],
    ["faults", "progress"],
    ["geomtypes"],
    ["geometry"],
    ["db"],
    ["docs"],
    ["cmdline"],
    ["files"],
    ["render"],
    ["app"],
    ["terminal", "web"],
    ["program"],
]
RANK = {area: row for row, areas in enumerate(LAYERS) for area in areas}
# Files directly in hostsim/ belong to the program.
MODULE_ALLOWED = ("host/", "platform/win32/", "crxapps/")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def area_of(rel):
    parts = rel.split("/")
    return parts[1] if len(parts) > 2 else "program"


def violations(files):
    """files: {path relative to the source root: text}. Answers a list of messages."""
    found = []
    for rel, text in sorted(files.items()):
        for line_no, target in ((text.count("\n", 0, m.start()) + 1, m.group(1))
                                for m in INCLUDE.finditer(text)):
            where = f"{rel}:{line_no}: includes {target}"
            if rel.startswith("hostsim/"):
                if not target.startswith("hostsim/"):
                    continue
                src, dst = area_of(rel), area_of(target)
                for a in (src, dst):
                    if a not in RANK:
                        found.append(f"{where}: area '{a}' is not in the layer list (tools/check_layers.py)")
                if src in RANK and dst in RANK and src != dst and RANK[dst] >= RANK[src]:
                    kind = "a peer" if RANK[dst] == RANK[src] else "an area above"
                    found.append(f"{where}: '{src}' may not include {kind} ('{dst}')")
            elif rel.startswith(("crxapps/", "platform/win32/")):
                if "/" in target and not target.startswith(MODULE_ALLOWED):
                    found.append(f"{where}: the module includes only host/, platform/win32/ and crxapps/")
                if ".." in target.split("/"):
                    found.append(f"{where}: no relative way out of the module")
    return found


def read_tree(root):
    files = {}
    for top in ("hostsim", "crxapps", "platform/win32"):
        for path in (root / top).rglob("*"):
            if path.suffix in (".h", ".cpp", ".hpp", ".inc") and path.is_file():
                files[path.relative_to(root).as_posix()] = path.read_text(encoding="utf-8", errors="replace")
    return files


def self_test():
    good = {"hostsim/db/a.cpp": '#include "hostsim/base/console.h"\n#include "hostsim/db/b.h"\n',
            "crxapps/tscale/x.cpp": '#include "host/qvdb.h"\n#include <vector>\n#include "resource.h"\n'}
    bad = {
        "hostsim/db/a.cpp": '#include "hostsim/docs/documents.h"\n',          # upward
        "hostsim/faults/f.cpp": '#include "hostsim/progress/progress.h"\n',   # peer
        "hostsim/nowhere/n.cpp": '#include "hostsim/base/console.h"\n',       # unlisted area
        "crxapps/tklib/t.cpp": '#include "hostsim/db/database.h"\n',          # out of the module
        "crxapps/tklib/u.cpp": '#include "../../hostsim/db/database.h"\n',
    }
    assert not violations(good), violations(good)
    for rel, text in bad.items():
        assert violations({rel: text}), f"not caught: {rel}"
    print("check_layers self-test: ok")


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return 0
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = violations(read_tree(root))
    for message in found:
        print(message)
    if found:
        print(f"check_layers: {len(found)} include(s) break the layers")
        return 1
    print("check_layers: every include runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
