#!/usr/bin/env python3
"""Checks that the host library exports the host interface only: every defined dynamic
symbol, demangled, is a name of host/ (Qv... classes, qved/qvdb/qvut/qvrx calls, their
type information and vtables) or the program's entry qvhxRunHost.
Usage: check_exports.py LIBRARY"""
import re
import subprocess
import sys

INTERFACE = re.compile(
    r"^(Qv\w*::|(typeinfo|typeinfo name|vtable|VTT) for Qv|qv(ed|db|ut|rx)\w*\(|qvDocManagerPtr\(|"
    r"operator<<\(std::(basic_ostream<char, std::char_traits<char> >|ostream)&, Qv|qvhxRunHost$)")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", sys.argv[1]],
                         check=True, capture_output=True, text=True).stdout
    names = [line.split(" ", 2)[2] for line in out.splitlines() if line.count(" ") >= 2]
    stray = [n for n in names if not INTERFACE.match(n)]
    for n in stray:
        print("exported but not host interface:", n)
    if not names:
        print("check_exports: no exported names read")
        return 1
    print(f"check_exports: {len(names)} names, {len(stray)} outside the host interface")
    return 1 if stray else 0


if __name__ == "__main__":
    sys.exit(main())
