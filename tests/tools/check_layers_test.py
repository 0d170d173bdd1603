#!/usr/bin/python3
"""Runs tools/check_layers.py over small trees made here and checks what it reports.

Each case writes a docs/architecture.md with a two-folder table and a src/ tree, runs the
checker as the LayerRules test does, and compares its exit code and breach lines.

Usage: check_layers_test.py CHECKER
"""
import os
import subprocess
import sys
import tempfile

TABLE = """# layers

| folder | what lives there | may use |
|---|---|---|
| `src/low/` | the bottom | libpng, Win32 |
| `src/high/` | the top | `low/`, Qt |
| `src/pure/` | no toolkit here | `low/`; no Qt |
| `src/all/` | the program | everything |
"""

# (name, files besides the table, expected exit code, expected breach lines)
CASES = [
    ("allowed includes and links pass", {
        "src/high/a.cpp": '#include "high/a.h"\n#include "low/b.h"\n#include <QWidget>\n'
                          '#include <vector>\n#include <sys/stat.h>\n#include "icogen/version.h"\n',
        "src/low/b.cpp": '#include <png.h>\n#include "b_private.h"\n',
        "src/high/CMakeLists.txt": "target_link_libraries(icogen_high PUBLIC icogen_low\n"
                                   "    Qt6::Widgets)\n",
        "src/low/CMakeLists.txt": "target_link_libraries(icogen_low PRIVATE PNG::PNG)\n",
        "src/all/c.cpp": '#include "high/a.h"\n#include <QApplication>\n#include <jpeglib.h>\n',
    }, 0, []),
    ("the Windows API only in the files for Windows", {
        "src/low/files_windows.cpp": "#include <windows.h>\n#include <shellapi.h>\n",
        "src/low/files_windows.h": "#include <windows.h>\n",
        "src/low/files.cpp": "#include <windows.h>\n",
        "src/high/a_windows.cpp": "#include <windows.h>\n",
    }, 1, ["src/high/a_windows.cpp:1: high/ includes windows.h: high/ may not use Win32",
           "src/low/files.cpp:1: low/ includes windows.h: only its files for Windows "
           "(*_windows.cpp) may"]),
    ("a folder above is forbidden", {
        "src/low/b.cpp": '#include "low/b.h"\n#include "high/a.h"\n',
    }, 1, ["src/low/b.cpp:2: low/ includes high/a.h: low/ may not use high/"]),
    ("a library not named is forbidden", {
        "src/low/b.cpp": "#include <png.h>\n#include <QString>\n#include <gif_lib.h>\n",
    }, 1, ["src/low/b.cpp:2: low/ includes QString: low/ may not use Qt",
           "src/low/b.cpp:3: low/ includes gif_lib.h: low/ may not use giflib"]),
    ("libdeflate is a library of its own", {
        "src/high/a.cpp": "#include <libdeflate.h>\n",
        "src/high/CMakeLists.txt": "target_link_libraries(icogen_high PRIVATE PkgConfig::DEFLATE)\n",
        "src/all/c.cpp": "#include <libdeflate.h>\n",
    }, 1, ["src/high/CMakeLists.txt:1: links PkgConfig::DEFLATE, but may not use libdeflate",
           "src/high/a.cpp:1: high/ includes libdeflate.h: high/ may not use libdeflate"]),
    ("'no Qt' does not allow Qt", {
        "src/pure/p.h": '#include "low/b.h"\n#include <QImage>\n',
        "src/pure/CMakeLists.txt": "target_link_libraries(icogen_pure PUBLIC icogen_low Qt6::Gui)\n",
    }, 1, ["src/pure/CMakeLists.txt:1: links Qt6::Gui, but may not use Qt",
           "src/pure/p.h:2: pure/ includes QImage: pure/ may not use Qt"]),
    ("forbidden links are found on their line", {
        "src/low/CMakeLists.txt": "add_library(icogen_low STATIC b.cpp)\n"
                                  "target_link_libraries(icogen_low PUBLIC\n"
                                  "    icogen_high\n    GIF::GIF)\n",
    }, 1, ["src/low/CMakeLists.txt:3: links icogen_high, but may not use high/",
           "src/low/CMakeLists.txt:4: links GIF::GIF, but may not use giflib"]),
    ("angle brackets name a folder as quotes do", {
        "src/low/b.h": "#include <high/a.h>\n",
    }, 1, ["src/low/b.h:1: low/ includes high/a.h: low/ may not use high/"]),
    ("unknown folders and libraries are reported", {
        "src/stray/s.cpp": "int x;\n",
        "src/high/a.cpp": '#include "nowhere/n.h"\n#include <boost/any.hpp>\n',
    }, 1, ["src/high/a.cpp:1: high/ includes nowhere/n.h, which is in no folder the architecture "
           "names",
           "src/high/a.cpp:2: high/ includes boost/any.hpp: a library the architecture does not "
           "name",
           "src/stray/s.cpp: in no folder the architecture names"]),
]


def run_case(checker, files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {"docs/architecture.md": TABLE, **files}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        result = subprocess.run([sys.executable, checker, root], capture_output=True, text=True)
        lines = result.stdout.splitlines()
        return result.returncode, sorted(lines) if result.returncode else []


def main():
    checker = sys.argv[1]
    failures = 0
    for name, files, code, breaches in CASES:
        got_code, got_lines = run_case(checker, files)
        if (got_code, got_lines) != (code, sorted(breaches)):
            failures += 1
            print(f"FAIL {name}: exit {got_code}, expected {code}")
            for line in got_lines:
                print(f"    got      {line}")
            for line in sorted(breaches):
                print(f"    expected {line}")
        else:
            print(f"ok   {name}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
