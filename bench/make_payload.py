#!/usr/bin/env python3
"""make_payload.py -- writes one benchmark payload as a vnis project and an NSIS script over the same files.

    make_payload.py OUT --files N --min-size BYTES --max-size BYTES --per-folder N --app APP.exe

OUT/project/ is the vnpack project (project.toml, lang/en.toml, files/),
OUT/nsis/setup.nsi installs the same files/ the same way. Every other file
is compressible text, the rest random bytes; a fixed seed makes the payload
the same on every machine.
"""
import argparse
import os
import random
import shutil
import sys

SEED = 20240611
TITLE = "VnisBench"


def words(rng):
    letters = "etaoinshrdlucmfwypvbgkqjxz"
    return ["".join(rng.choice(letters) for _ in range(rng.randint(2, 9))) for _ in range(3000)]


def text_bytes(rng, vocabulary, size):
    out = []
    length = 0
    while length < size:
        line = " ".join(rng.choices(vocabulary, k=12)) + ".\n"
        out.append(line)
        length += len(line)
    return "".join(out).encode("ascii")[:size]


def write_files(files_dir, args):
    rng = random.Random(SEED)
    vocabulary = words(rng)
    total = 0
    for i in range(args.files):
        folder = os.path.join(files_dir, "d%03d" % (i // args.per_folder))
        os.makedirs(folder, exist_ok=True)
        size = rng.randint(args.min_size, args.max_size)
        if i % 2 == 0:
            data, name = text_bytes(rng, vocabulary, size), "f%05d.txt" % i
        else:
            data, name = rng.randbytes(size), "f%05d.bin" % i
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        total += size
    return total


PROJECT = """[product]
name = "{title}"
version = "1.0"
executable = "app.exe"
per_user = true
location = "appdata"
parent_folder = "{title}Vendor"
registry_key = 'HKCU\\Software\\{title}Vendor\\{title}'
"""

LANGUAGE = """language = "English"
code = "en"

[title]
text = "#title# #ver# Setup"

[DUP]
text = "Updating #title# #ver#..."
"1006" = "Updating #title# #ver#..."

[tOutput]
text = "Output folder:"

[tExtract]
text = "Extract:"

[tCompleted]
text = "Completed"
"""

# The same work as the vnis setup: the files, an uninstaller, the registry
# values an update reads back.
NSIS = """Unicode true
Target amd64-unicode
SetCompressor zlib
Name "{title}"
OutFile "nsis-bench.exe"
InstallDir "$APPDATA\\{title}Vendor\\{title}"
RequestExecutionLevel user

Section
  SetOutPath "$INSTDIR"
  File /r "..\\project\\files\\*.*"
  WriteUninstaller "$INSTDIR\\Uninst.exe"
  WriteRegStr HKCU "Software\\{title}Vendor\\{title}" "Version" "1.0"
  WriteRegStr HKCU "Software\\{title}Vendor\\{title}" "InstallDir" "$INSTDIR"
SectionEnd

Section "Uninstall"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "Software\\{title}Vendor\\{title}"
SectionEnd
"""


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--files", type=int, required=True)
    parser.add_argument("--min-size", type=int, required=True)
    parser.add_argument("--max-size", type=int, required=True)
    parser.add_argument("--per-folder", type=int, default=200)
    parser.add_argument("--app", required=True, help="Windows program installed as app.exe")
    args = parser.parse_args()
    if not os.path.isfile(args.app):
        sys.exit("make_payload: the application %s does not exist; build the bench targets of the win64 build"
                 % args.app)

    shutil.rmtree(args.out, ignore_errors=True)
    project = os.path.join(args.out, "project")
    files_dir = os.path.join(project, "files")
    os.makedirs(files_dir)
    total = write_files(files_dir, args)
    shutil.copyfile(args.app, os.path.join(files_dir, "app.exe"))
    write_text(os.path.join(project, "project.toml"), PROJECT.format(title=TITLE))
    write_text(os.path.join(project, "lang", "en.toml"), LANGUAGE)
    write_text(os.path.join(args.out, "nsis", "setup.nsi"), NSIS.format(title=TITLE))
    print("%s: %d files, %.1f MB" % (args.out, args.files + 1, total / 1e6))


if __name__ == "__main__":
    main()
