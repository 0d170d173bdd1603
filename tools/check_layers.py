#!/usr/bin/python3
"""Checks that every source folder uses only what docs/architecture.md allows it.

The table in docs/architecture.md names each folder (`src/icon/`) and, in its last column, what it
may use: other folders in backquotes (`picture/`), and libraries by name (Qt, libpng, libjpeg,
giflib, librsvg, zlib, libdeflate, and Win32 for the Windows API). Two things are checked against
it:
  - every #include in the folder's .h and .cpp files (a quoted "folder/..." include names a
    folder; angle-bracket includes of Qt and the libraries name those);
  - every library the folder's CMakeLists.txt links (icogen_<folder> targets, Qt6::... and the
    imported targets of the other libraries).
A folder always may use itself, the C++ standard library and POSIX. "everything" in the last
column allows every folder and library; "no Qt" or "never Qt" there does not allow Qt. Headers
CMake generates from the project's settings (`icogen/version.h`) may be included anywhere. The
Windows API, where a folder may use it, is included only by its files for Windows
(NAME_windows.cpp, NAME_windows.h): nothing else knows which system it runs on.

Usage: check_layers.py SOURCE_ROOT      exit 0 when every rule holds, 1 with one line per breach
"""
import os
import re
import sys

LIBRARIES = {
    "Qt": re.compile(r"^(Q[A-Za-z]*|Qt[A-Za-z]*/.*)$"),
    "libpng": re.compile(r"^png\.h$|^pngconf\.h$"),
    "libjpeg": re.compile(r"^jpeglib\.h$|^jerror\.h$|^jconfig\.h$|^jmorecfg\.h$"),
    "giflib": re.compile(r"^gif_lib\.h$"),
    "librsvg": re.compile(r"^librsvg/.*|^glib.*|^gio/.*|^cairo.*|^gdk-pixbuf/.*"),
    "zlib": re.compile(r"^zlib\.h$"),
    "Win32": re.compile(r"^(windows|winbase|winnt|winver|shellapi|shlwapi|fileapi)\.h$"),
    "libdeflate": re.compile(r"^libdeflate\.h$"),
}
# The files for Windows alone, the only ones that may include the Windows API.
WINDOWS_FILE = re.compile(r"_windows\.(cpp|h)$")
# The imported CMake targets of those libraries.
LINKED = {
    "Qt": re.compile(r"^Qt6?::"),
    "libpng": re.compile(r"^PNG::"),
    "libjpeg": re.compile(r"^JPEG::"),
    "giflib": re.compile(r"^GIF::"),
    "librsvg": re.compile(r"^PkgConfig::RSVG$"),
    "zlib": re.compile(r"^ZLIB::"),
    "libdeflate": re.compile(r"^PkgConfig::DEFLATE$"),
}
# Quoted includes under this folder name are headers CMake writes into the build tree.
GENERATED = "icogen/"
POSIX = re.compile(r"^(unistd|fcntl|dirent|sys/.*|errno|pwd|grp|poll|signal|time|utime|"
                   r"limits|libgen|fnmatch|glob|dlfcn)\.h$")
# Angle-bracket includes that are neither the standard library nor POSIX nor a known library.
STANDARD = re.compile(r"^[a-z_]+$|^c[a-z]+$|^(gtest|gmock|benchmark)/.*$")


def read_rules(root):
    """{folder: (set of folders, set of libraries)} from the architecture table."""
    rules = {}
    text = open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8").read()
    for line in text.splitlines():
        if not line.startswith("| `src/"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        folders = [f.strip("/")[len("src/"):] for f in re.findall(r"`(src/[^`]+)`", cells[0])]
        uses = cells[-1]
        # "no Qt", "never Qt", "without Qt": a library named only to be refused.
        uses = re.sub(r"\b(no|never|not|without)\s+(" + "|".join(LIBRARIES) + r")\b", "", uses)
        allowed_folders = {u.strip("/") for u in re.findall(r"`([a-z_/]+/)`", uses)}
        allowed_libs = {lib for lib in LIBRARIES if re.search(r"\b" + lib + r"\b", uses)}
        everything = re.search(r"\beverything\b", uses) is not None
        for folder in folders:
            rules[folder] = (allowed_folders | {folder}, allowed_libs, everything)
    for folder, (allowed_folders, allowed_libs, everything) in rules.items():
        if everything:
            rules[folder] = (set(rules), set(LIBRARIES), False)
        else:
            rules[folder] = (allowed_folders, allowed_libs, False)
    return {folder: rule[:2] for folder, rule in rules.items()}


def folder_of(path, folders):
    """The most specific ruled folder a path under src/ lies in."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check(root):
    rules = read_rules(root)
    if not rules:
        return ["docs/architecture.md has no table of folders"]
    folders = sorted(rules)
    breaches = []
    src = os.path.join(root, "src")
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src)
            owner = folder_of(os.path.dirname(rel), folders)
            if owner is None:
                if name.endswith((".h", ".cpp", ".txt", ".in")):
                    breaches.append(f"src/{rel}: in no folder the architecture names")
                continue
            allowed_folders, allowed_libs = rules[owner]
            if name.endswith((".h", ".cpp", ".h.in")):
                breaches += check_includes(path, rel, owner, folders, allowed_folders,
                                           allowed_libs)
            elif name == "CMakeLists.txt":
                breaches += check_links(path, rel, folders, allowed_folders, allowed_libs)
    return breaches


def check_includes(path, rel, owner, folders, allowed_folders, allowed_libs):
    breaches = []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        m = re.match(r'\s*#\s*include\s*([<"])([^>"]+)[>"]', line)
        if not m:
            continue
        quoted, target = m.group(1) == '"', m.group(2)
        where = f"src/{rel}:{number}: {owner}/ includes {target}"
        if quoted and target.startswith(GENERATED):
            continue
        # <picture/picture.h> names a folder as much as "picture/picture.h" does.
        if quoted or folder_of(os.path.dirname(target), folders) is not None:
            used = folder_of(os.path.dirname(target), folders)
            if used is None:
                if "/" in target:
                    breaches.append(f"{where}, which is in no folder the architecture names")
                continue  # a file beside it
            if used not in allowed_folders:
                breaches.append(f"{where}: {owner}/ may not use {used}/")
            continue
        lib = next((lib for lib, pattern in LIBRARIES.items() if pattern.match(target)), None)
        if lib is not None:
            if lib not in allowed_libs:
                breaches.append(f"{where}: {owner}/ may not use {lib}")
            elif lib == "Win32" and not WINDOWS_FILE.search(rel):
                breaches.append(f"{where}: only its files for Windows (*_windows.cpp) may")
        elif not (STANDARD.match(target) or POSIX.match(target)):
            breaches.append(f"{where}: a library the architecture does not name")
    return breaches


def check_links(path, rel, folders, allowed_folders, allowed_libs):
    breaches = []
    text = open(path, encoding="utf-8").read()
    for call in re.finditer(r"target_link_libraries\s*\(([^)]*)\)", text):
        for word in re.finditer(r"\S+", call.group(1)):
            used = word.group(0)
            if word.start() == 0:
                continue  # the target being linked
            number = text.count("\n", 0, call.start(1) + word.start()) + 1
            where = f"src/{rel}:{number}: links {used}, but may not use"
            lib = next((lib for lib, pattern in LINKED.items() if pattern.match(used)), None)
            if lib is not None:
                if lib not in allowed_libs:
                    breaches.append(f"{where} {lib}")
            elif used.startswith("icogen_"):
                # Other icogen_ targets (the generated version header, the test support
                # library) are no folder's.
                folder = used[len("icogen_"):].replace("_", "/")
                if folder in folders and folder not in allowed_folders:
                    breaches.append(f"{where} {folder}/")
    return breaches


if __name__ == "__main__":
    found = check(sys.argv[1] if len(sys.argv) > 1 else ".")
    for breach in found:
        print(breach)
    if found:
        sys.exit(1)
    print("every folder uses only what docs/architecture.md allows")
