#!/usr/bin/python3
"""Checks that every C++ file of the project is formatted as .clang-format says.

Runs `clang-format --dry-run -Werror` over the .cpp and .h files under src/, tests/ (but not the
test pictures in tests/data), tools/, bench/ and fuzz/; clang-format names each file and line
that differs. `clang-format -i FILE` formats a file in place.

Usage: check_format.py CLANG_FORMAT SOURCE_ROOT
"""
import os
import subprocess
import sys

FOLDERS = ["src", "tests", "tools", "bench", "fuzz"]
SKIPPED = [os.path.join("tests", "data")]


def sources(root):
    found = []
    for folder in FOLDERS:
        for dirpath, dirnames, files in os.walk(os.path.join(root, folder)):
            rel = os.path.relpath(dirpath, root)
            dirnames[:] = sorted(d for d in dirnames if os.path.join(rel, d) not in SKIPPED)
            found += [os.path.join(dirpath, f) for f in sorted(files) if f.endswith((".cpp", ".h"))]
    return found


if __name__ == "__main__":
    clang_format, root = sys.argv[1], sys.argv[2]
    files = sources(root)
    if not files:
        sys.exit(f"no C++ files under {root}")
    result = subprocess.run([clang_format, "--dry-run", "-Werror", *files])
    if result.returncode == 0:
        print(f"{len(files)} files formatted as .clang-format says")
    sys.exit(result.returncode)
