#!/usr/bin/env python3
"""prefix-state.py CHECK [ARGS...] -- what an installation left on disk and in the registry of a Wine prefix

The checks of prefix-hooks.sh that read files, shortcut files, the uninstall
log and the registry. Environment: WINEPREFIX, VNIS_WINE (the wine64 loader),
VNIS_SETUPS (make-setups.sh's folder), VNIS_VNDT (the native vndt), and
VNIS_RECORDS (the driver's records, run-scenario.sh). What one check keeps
for a later one lies in WINEPREFIX/vnis-test, outside the Windows drive.

  installed-files PROJECT   every file of PROJECT/files in the installation folder
                            with its bytes, its time and its read-only attribute, the
                            launcher Uninst.exe and uninst.dat beside them, nothing else
  shortcut-targets          the three links of the example point at the installed files
  log-order                 uninst.dat of a wizard installation lists folders and files
                            in the order they were made
  registry-entries          the values of "reg" with their macros expanded, and the
                            installed-programs entry with every value and its type
  programs-entry VERSION    the installed-programs entry of VERSION, every value and type
  keep-log                  uninst.dat as it is now, for the checks below
  log-extended FOLDER COUNT the log kept before an update that adds FOLDER with COUNT
                            files: same numbering, only that folder and its files added
  lines-follow-log          the driver's last list items are the uninstallation's lines
                            for the kept log: its files in order, its folders backwards
  log-removed [--but-folder-with NAME | --launcher-may-stay NAME]
                            nothing the kept log lists is left; with --but-folder-with
                            the installation folder stays holding file NAME alone (a
                            user's file, or one the uninstallation could not delete); with
                            --launcher-may-stay the launcher NAME and its folder may
                            still be there (its removal waits for the launcher's end)
  tamper-log                plants records in uninst.dat of files and empty folders outside
                            the installation folder (absolute, through "..", another drive,
                            "\\\\?\\" and "\\\\.\\" forms, a share), and replaces the recorded folder "data"
                            by a link to a folder outside that holds the recorded names
  tampered-log-held         nothing the planted records or the link named is gone; the
                            lines show each of them as skipped, and their count; the rest
                            of the kept log is gone, but for the folder that holds the link
  snapshot NAME             the files under the user folders and ProgramData and the
                            HKEY_CURRENT_USER registry, kept as NAME
  nothing-left NAME         the same now equals snapshot NAME but for the platform's own
                            changes and the empty parents the product leaves (below)
"""
import hashlib
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

PRODUCT_KEY = r"HKCU\Software\Kestrova\Lumivox"
UNINST_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumivox"
SHELL_FOLDERS_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
LOG_ROOT_NAME = "Kestrova Setup Uninstall Log"

# Changes the platform makes by itself, matched against the whole key
# path or file path (below drive_c); none of them is the product's.
PLATFORM_CHANGES = [
    # Wine's own settings (fonts, the desktop) as programs start
    r"^HKEY_CURRENT_USER\\Software\\Wine(\\|$)",
    # the console's defaults, written when cmd runs the self-removal script
    r"^HKEY_CURRENT_USER\\Console$",
]
# Parents the installation had to create for its folder. The log records
# the installation folder, not the folders above it, so these stay behind,
# and only while empty: a file inside them is reported. (The registry keys
# it created are recorded, and go when empty.)
EMPTY_PARENTS = [
    r"^users/[^/]+/AppData/Roaming/Kestrova$",
]

fails = []


def fail(message):
    fails.append(message)


def finish():
    for message in fails:
        print("prefix-state: " + message, file=sys.stderr)
    sys.exit(1 if fails else 0)


def prefix():
    return Path(os.environ["WINEPREFIX"])


def state_dir():
    path = prefix() / "vnis-test"
    path.mkdir(exist_ok=True)
    return path


def wine(*args):
    return subprocess.run([os.environ["VNIS_WINE"], *args], capture_output=True,
                          env=dict(os.environ, WINEDEBUG="-all"))


def unix(windows_path):
    """A path on drive C: as the file the prefix keeps for it."""
    if not re.match(r"^[Cc]:\\", windows_path):
        raise SystemExit(f"prefix-state: not a path on drive C: {windows_path}")
    return prefix() / "drive_c" / windows_path[3:].replace("\\", "/")


# --- registry -----------------------------------------------------------------

def parse_reg(text):
    """A .reg export as {key: {value name: value}}: strings decoded, the rest raw."""
    keys, key, pending = {}, None, ""
    for line in text.splitlines():
        line = pending + line.strip() if pending else line
        pending = ""
        if key is not None and line.endswith(",\\"):
            pending = line[:-1]
            continue
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1]
            keys[key] = {}
        elif key is not None and (line.startswith('"') or line.startswith("@=")):
            if line.startswith("@="):
                name, rest = "@", line[2:]
            else:
                match = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)$', line)
                if not match:
                    continue
                name, rest = match.group(1).replace('\\"', '"').replace("\\\\", "\\"), match.group(2)
            if rest.startswith('"') and rest.endswith('"'):
                rest = re.sub(r"\\(.)", r"\1", rest[1:-1])
            keys[key][name] = rest
    return keys


def export_registry(key):
    """The key and its subkeys, or None when the key does not exist."""
    with tempfile.TemporaryDirectory(dir=state_dir()) as work:
        target = Path(work) / "export.reg"
        windows_target = "Z:" + str(target).replace("/", "\\")
        if wine("reg", "export", key, windows_target, "/y").returncode != 0 or not target.exists():
            return None
        raw = target.read_bytes()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
    return parse_reg(text)


_user_registry = None


def key_values(key):
    """The values of a key below HKCU, or None when it does not exist. The
    whole of HKCU is exported once per check, which looks up several keys:
    every Wine process takes a while, seconds on a busy machine."""
    global _user_registry
    if _user_registry is None:
        _user_registry = export_registry("HKCU")
        if _user_registry is None:
            raise SystemExit("prefix-state: cannot export HKEY_CURRENT_USER")
    full = key.replace("HKCU", "HKEY_CURRENT_USER", 1).lower()
    for name, values in _user_registry.items():
        if name.lower() == full:
            return values
    return None


def install_dir():
    values = key_values(PRODUCT_KEY) or {}
    folder = values.get("InstallDir")
    if not folder:
        raise SystemExit(f"prefix-state: no InstallDir under {PRODUCT_KEY}")
    return folder


def shell_folders():
    values = key_values(SHELL_FOLDERS_KEY) or {}
    return values.get("Desktop", ""), values.get("Programs", "")


# --- uninstall log ----------------------------------------------------------------

def read_log(windows_path):
    """(root name, files, folders) of a log; a numbering with gaps fails."""
    dumped = subprocess.run([os.environ["VNIS_VNDT"], "dump", str(unix(windows_path))],
                            capture_output=True, text=True)
    if dumped.returncode != 0:
        raise SystemExit(f"prefix-state: vndt cannot read {windows_path}: {dumped.stderr.strip()}")
    tree = json.loads(dumped.stdout)
    lists = {}
    for child in tree.get("children", []):
        if child["name"] in ("f", "d"):
            values = {v["key"]: v.get("value") for v in child.get("values", [])}
            ordered = [values.get(str(i)) for i in range(len(values))]
            if None in ordered:
                fail(f'the log\'s "{child["name"]}" is not numbered 0 to {len(values) - 1}: {sorted(values)}')
            lists[child["name"]] = ordered
    return tree.get("name", ""), lists.get("f", []), lists.get("d", [])


def kept_log():
    path = state_dir() / "log.json"
    if not path.exists():
        raise SystemExit("prefix-state: no log kept (keep-log first)")
    return json.loads(path.read_text())


def compare_lists(what, seen, expected):
    if seen != expected:
        fail(f"{what}:\n  seen     {json.dumps(seen, indent=2)}\n  expected {json.dumps(expected, indent=2)}")


# --- shortcut files ---------------------------------------------------------------

def read_link(path):
    """(target, description) of a shell link: LinkInfo's local base path and NAME_STRING."""
    data = Path(path).read_bytes()
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        return None, None
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x2:  # HasLinkInfo
        size, header, info_flags, _, base_at = struct.unpack_from("<5I", data, at)
        suffix_at = struct.unpack_from("<I", data, at + 24)[0]
        if info_flags & 0x1:  # VolumeIDAndLocalBasePath
            wide_at = struct.unpack_from("<I", data, at + 28)[0] if header >= 0x24 else 0
            if wide_at:
                raw = data[at + wide_at:]
                target = raw[:next(i for i in range(0, len(raw), 2) if raw[i:i + 2] == b"\0\0")].decode("utf-16-le")
            else:
                target = data[at + base_at:data.index(b"\0", at + base_at)].decode("latin-1")
            target += data[at + suffix_at:data.index(b"\0", at + suffix_at)].decode("latin-1")
        at += size
    description = None
    if flags & 0x4:  # HasName
        count = struct.unpack_from("<H", data, at)[0]
        wide = flags & 0x80
        raw = data[at + 2:at + 2 + count * (2 if wide else 1)]
        # Wine counts the terminating zero in, Windows does not
        description = raw.decode("utf-16-le" if wide else "latin-1").rstrip("\0")
    return target, description


# --- checks -------------------------------------------------------------------------

def check_installed_files(project):
    folder = install_dir()
    base = unix(folder)
    files = Path(project) / "files"
    epoch = int((Path(os.environ["VNIS_SETUPS"]) / "epoch").read_text())
    attributes = {}
    listing = wine("cmd", "/c", "attrib", "/s", folder + "\\*").stdout.decode("utf-8", "replace")
    for line in listing.splitlines():
        at = line.find(folder + "\\")
        if at >= 0:
            attributes[line[at + len(folder) + 1:].strip().lower()] = line[:at].split()
    expected = {"Uninst.exe", "uninst.dat"}
    for source in sorted(p for p in files.rglob("*") if p.is_file()):
        relative = source.relative_to(files).as_posix()
        expected.add(relative)
        installed = base / relative
        if not installed.is_file():
            fail(f"{relative} is not installed")
            continue
        if installed.read_bytes() != source.read_bytes():
            fail(f"{relative} differs from its source {source}")
        if int(installed.stat().st_mtime) != epoch:
            fail(f"{relative} was last written at {int(installed.stat().st_mtime)}, not at the member's {epoch}")
        read_only = (source.stat().st_mode & 0o222) == 0
        flags = attributes.get(relative.replace("/", "\\").lower())
        if flags is None and not relative.isascii():
            # attrib writes in the OEM code page, which lacks most letters of
            # other scripts; Wine keeps the read-only attribute as the file's
            # missing write permission
            flags = [] if installed.stat().st_mode & 0o222 else ["R"]
        if flags is None:
            fail(f"attrib does not list {relative}")
        elif ("R" in flags) != read_only:
            fail(f"{relative} is {'' if 'R' in flags else 'not '}read-only, its source is{'' if read_only else ' not'}")
    present = {p.relative_to(base).as_posix() for p in base.rglob("*") if p.is_file()}
    if present != expected:
        fail(f"the installation folder holds {sorted(present)}, expected {sorted(expected)}")
    launcher = base / "Uninst.exe"
    if launcher.is_file():
        data = launcher.read_bytes()
        if data[:2] != b"MZ" or struct.unpack("<I", data[-4:])[0] != 1:
            fail("Uninst.exe is not an executable marked as launcher (mode word 1)")


def check_shortcut_targets():
    folder = install_dir()
    desktop, programs = shell_folders()
    links = [
        (desktop + r"\Lumivox.lnk", folder + r"\Lumivox.exe", "Lumivox by Kestrova"),
        (programs + r"\Lumivox\Lumivox.lnk", folder + r"\Lumivox.exe", "Lumivox by Kestrova"),
        (programs + r"\Lumivox\Uninstall Lumivox.lnk", folder + r"\Uninst.exe", "Uninstall Lumivox"),
    ]
    for link, target, description in links:
        if not unix(link).is_file():
            fail(f"no shortcut {link}")
            continue
        seen_target, seen_description = read_link(unix(link))
        if (seen_target or "").lower() != target.lower():
            fail(f"{link} points at {seen_target}, expected {target}")
        elif not unix(seen_target).is_file():
            fail(f"{link} points at {seen_target}, which does not exist")
        if seen_description != description:
            fail(f"{link} is described as {seen_description!r}, expected {description!r}")
    others = sorted(p.name for p in unix(programs + r"\Lumivox").glob("*")
                    if p.name not in ("Lumivox.lnk", "Uninstall Lumivox.lnk"))
    if others:
        fail(f"more in the Start-menu folder: {others}")


def check_log_order():
    folder = install_dir()
    desktop, programs = shell_folders()
    name, files, folders = read_log(folder + r"\uninst.dat")
    if name != LOG_ROOT_NAME:
        fail(f"the log's root is named {name!r}, expected {LOG_ROOT_NAME!r}")
    # the file tree's values before its children, names in byte order;
    # then the components in list order; the log itself last
    compare_lists('the log\'s "d"', folders, [folder, folder + r"\data", programs + r"\Lumivox"])
    compare_lists('the log\'s "f"', files, [
        folder + r"\Lumivox.exe", folder + r"\Uninst.exe", folder + r"\readme.txt",
        folder + r"\data\sample.dat",
        desktop + r"\Lumivox.lnk",
        programs + r"\Lumivox\Lumivox.lnk", programs + r"\Lumivox\Uninstall Lumivox.lnk",
        folder + r"\uninst.dat"])


def installed_kib(folder):
    """EstimatedSize as the setup computes it: every file the log records, in KiB rounded up."""
    _, files, _ = read_log(folder + r"\uninst.dat")
    total = sum(unix(path).stat().st_size for path in files if unix(path).is_file())
    return (total + 1023) // 1024


def check_programs_entry(version):
    folder = install_dir()
    command = '"' + folder + r'\Uninst.exe"'
    # strings as parse_reg decodes REG_SZ; REG_DWORD stays "dword:" and hex
    expected = {
        "DisplayName": "Lumivox",
        "DisplayVersion": version,
        "Publisher": "Kestrova",
        "InstallLocation": folder,
        "DisplayIcon": folder + r"\Lumivox.exe",
        "UninstallString": command,
        "QuietUninstallString": command + " /quiet",
        "EstimatedSize": "dword:%08x" % installed_kib(folder),
        "NoModify": "dword:00000001",
        "NoRepair": "dword:00000001",
        "HelpLink": "https://example.invalid/lumivox/help",
    }
    seen = key_values(UNINST_KEY)
    if seen != expected:
        fail(f"{UNINST_KEY} holds {seen}, expected {expected}")
    raw = (export_registry(UNINST_KEY) or {})
    for key, values in raw.items():
        for name, value in values.items():
            if value.startswith("hex(2):") or value.startswith("hex(7):"):
                fail(f"{key} {name} is not a plain REG_SZ: {value}")


def check_registry_entries():
    folder = install_dir()
    expected = {"Version": "2.1.2", "InstallDir": folder, "Language": "en"}
    if not re.match(r"^C:\\users\\[^\\]+\\AppData\\Roaming\\Kestrova\\Lumivox$", folder):
        fail(f"InstallDir is {folder}, not Kestrova\\Lumivox in the user's application data")
    seen = key_values(PRODUCT_KEY)
    if seen != expected:
        fail(f"{PRODUCT_KEY} holds {seen}, expected {expected}")
    check_programs_entry("2.1.2")


def keep_log():
    folder = install_dir()
    name, files, folders = read_log(folder + r"\uninst.dat")
    (state_dir() / "log.json").write_text(json.dumps(
        {"folder": folder, "name": name, "f": files, "d": folders}, indent=1))


def check_log_extended(added, count):
    before = kept_log()
    folder = before["folder"]
    name, files, folders = read_log(folder + r"\uninst.dat")
    if name != before["name"]:
        fail(f"the log's root was named {before['name']!r} and is now {name!r}")
    compare_lists('the earlier "f" records', files[:len(before["f"])], before["f"])
    compare_lists('the earlier "d" records', folders[:len(before["d"])], before["d"])
    new_folder = folder + "\\" + added
    new_files = sorted(new_folder + "\\" + p.name for p in unix(new_folder).glob("*"))
    if len(new_files) != count:
        fail(f"the update installed {len(new_files)} files into {added}, expected {count}")
    compare_lists('the new "f" records', sorted(files[len(before["f"]):]), new_files)
    if len(set(files)) != len(files):
        fail('"f" records a path twice')
    compare_lists('the new "d" records', folders[len(before["d"]):], [new_folder])


def check_lines_follow_log():
    log = kept_log()
    records = Path(os.environ["VNIS_RECORDS"]).read_text(encoding="utf-8").splitlines()
    items = [r.split("\t") for r in records if r.startswith("item\t")]
    seen = [fields[3].replace("\\\\", "\\") for fields in items]
    expected = ["Delete file: " + path for path in log["f"]]
    expected += ["Remove folder: " + path for path in reversed(log["d"])]
    expected.append("Completed")
    compare_lists("the installing page's lines", seen, expected)


def check_log_removed(args):
    log = kept_log()
    keep = launcher = None
    if args[:1] == ["--but-folder-with"] and len(args) == 2:
        keep = args[1]
    elif args[:1] == ["--launcher-may-stay"] and len(args) == 2:
        launcher = args[1]
    elif args:
        raise SystemExit("usage: log-removed [--but-folder-with NAME | --launcher-may-stay NAME]")
    if not log["f"]:
        fail("the kept log lists no files")
    for path in log["f"]:
        if path in (log["folder"] + "\\" + str(launcher), log["folder"] + "\\" + str(keep)):
            continue
        if unix(path).exists():
            fail(f"{path} is still there")
    for path in log["d"]:
        there = unix(path).exists()
        if launcher is not None and path == log["folder"]:
            held = sorted(p.name for p in unix(path).iterdir()) if there else []
            if held not in ([], [launcher]):
                fail(f"the installation folder holds {held}, expected at most {launcher}")
        elif keep is not None and path == log["folder"]:
            held = sorted(p.name for p in unix(path).iterdir()) if there else []
            if held != [keep]:
                fail(f"the installation folder holds {held}, expected only {keep}")
        elif there:
            fail(f"the folder {path} is still there")


def tamper_log():
    folder = install_dir()
    base = unix(folder)
    drive = prefix() / "drive_c"
    victims = drive / "victims"
    linked = victims / "linked"
    for made in (victims / "empty", victims / "empty2", linked / "sub"):
        made.mkdir(parents=True)
    (victims / "victim.txt").write_text("keep me")
    (linked / "sample.dat").write_text("keep me too")
    # the recorded folder data replaced by a link to a folder holding the recorded names
    for path in sorted(unix(folder + r"\data").rglob("*"), reverse=True):
        path.unlink() if path.is_file() else path.rmdir()
    unix(folder + r"\data").rmdir()
    os.symlink(linked, base / "data")
    up = folder + r"\.." * folder.count("\\")
    files = [r"C:\victims\victim.txt", up + r"\victims\victim.txt",
             "Z:" + str(victims / "victim.txt").replace("/", "\\"),
             r"\\?\C:\victims\victim.txt", r"\\.\C:\victims\victim.txt",
             r"\\localhost\C$\victims\victim.txt"]
    folders = [r"C:\victims\empty", r"\\?\C:\victims\empty2", folder + r"\data\sub"]
    log = unix(folder + r"\uninst.dat")
    dumped = subprocess.run([os.environ["VNIS_VNDT"], "dump", str(log)], capture_output=True, text=True)
    if dumped.returncode != 0:
        raise SystemExit(f"prefix-state: vndt cannot read {log}: {dumped.stderr.strip()}")
    tree = json.loads(dumped.stdout)
    for child in tree["children"]:
        added = files if child["name"] == "f" else folders if child["name"] == "d" else []
        values = child.setdefault("values", [])
        for path in added:
            values.append({"key": str(len(values)), "type": "wstring", "value": path})
    edited = state_dir() / "tampered.json"
    edited.write_text(json.dumps(tree))
    built = subprocess.run([os.environ["VNIS_VNDT"], "build", str(edited), "-o", str(log)],
                           capture_output=True, text=True)
    if built.returncode != 0:
        raise SystemExit(f"prefix-state: vndt cannot write {log}: {built.stderr.strip()}")
    through_link = [p for p in kept_log()["f"] + kept_log()["d"] if p.startswith(folder + r"\data")]
    (state_dir() / "planted.json").write_text(json.dumps(
        {"files": files, "folders": folders, "through_link": through_link}, indent=1))


def check_tampered_log_held():
    log = kept_log()
    planted = json.loads((state_dir() / "planted.json").read_text())
    drive = prefix() / "drive_c"
    for path, text in ((drive / "victims/victim.txt", "keep me"), (drive / "victims/linked/sample.dat", "keep me too")):
        if not path.is_file() or path.read_text() != text:
            fail(f"{path} is gone or changed")
    for name in ("empty", "empty2", "linked/sub"):
        if not (drive / "victims" / name).is_dir():
            fail(f"the folder victims/{name} is gone")
    if not unix(log["folder"] + r"\data").is_symlink():
        fail("the link that replaced the folder data is gone")
    # the uninstaller's order: the files, then the folders from the last down
    skip = set(planted["files"] + planted["folders"] + planted["through_link"])
    expected = [p for p in log["f"] + planted["files"] if p in skip]
    expected += [p for p in reversed(log["d"] + planted["folders"]) if p in skip]
    records = Path(os.environ["VNIS_RECORDS"]).read_text(encoding="utf-8").splitlines()
    lines = [r.split("\t")[3].replace("\\\\", "\\") for r in records if r.startswith("item\t")]
    label = "Skipped, not made by this installation: "
    compare_lists("the lines of skipped records", [l[len(label):] for l in lines if l.startswith(label)], expected)
    count = f"Records left alone, not made by this installation: {len(expected)}"
    if lines[-2:] != [count, "Completed"]:
        fail(f"the last lines are {lines[-2:]}, expected {[count, 'Completed']}")
    for path in log["f"]:
        if path not in planted["through_link"] and unix(path).exists():
            fail(f"{path} is still there")
    held = sorted(p.name for p in unix(log["folder"]).iterdir()) if unix(log["folder"]).exists() else []
    if held != ["data"]:
        fail(f"the installation folder holds {held}, expected only the link data")


def snapshot():
    files = {}
    drive = prefix() / "drive_c"
    for top in ("users", "ProgramData"):
        for path in sorted((drive / top).rglob("*")):
            relative = path.relative_to(drive).as_posix()
            if path.is_symlink():
                files[relative] = "link " + os.readlink(path)
            elif path.is_dir():
                files[relative] = "folder"
            else:
                files[relative] = hashlib.sha1(path.read_bytes()).hexdigest()
    registry = export_registry("HKCU")
    if registry is None:
        raise SystemExit("prefix-state: cannot export HKEY_CURRENT_USER")
    return {"files": files, "registry": registry}


def allowed(name, before, now):
    if any(re.search(pattern, name) for pattern in PLATFORM_CHANGES):
        return True
    empty = now in ("folder", {})
    return before is None and empty and any(re.search(pattern, name) for pattern in EMPTY_PARENTS)


def check_nothing_left(name):
    before = json.loads((state_dir() / (name + ".json")).read_text())
    now = snapshot()
    for path in sorted(set(before["files"]) | set(now["files"])):
        was, is_ = before["files"].get(path), now["files"].get(path)
        if was != is_ and not allowed(path, was, is_):
            what = "added" if was is None else "removed" if is_ is None else "changed"
            fail(f"{what}: {path}")
    for key in sorted(set(before["registry"]) | set(now["registry"])):
        was, is_ = before["registry"].get(key), now["registry"].get(key)
        if was == is_ or allowed(key, was, is_):
            continue
        if was is None or is_ is None:
            fail(f"{'added' if was is None else 'removed'}: [{key}] {is_ if was is None else was}")
            continue
        for value in sorted(set(was) | set(is_)):
            if was.get(value) != is_.get(value):
                fail(f"changed: [{key}] {value}: {was.get(value)!r} -> {is_.get(value)!r}")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    check, args = sys.argv[1], sys.argv[2:]
    if check == "installed-files" and len(args) == 1:
        check_installed_files(args[0])
    elif check == "shortcut-targets":
        check_shortcut_targets()
    elif check == "log-order":
        check_log_order()
    elif check == "registry-entries":
        check_registry_entries()
    elif check == "programs-entry" and len(args) == 1:
        check_programs_entry(args[0])
    elif check == "keep-log":
        keep_log()
    elif check == "log-extended" and len(args) == 2:
        check_log_extended(args[0], int(args[1]))
    elif check == "lines-follow-log":
        check_lines_follow_log()
    elif check == "log-removed":
        check_log_removed(args)
    elif check == "tamper-log":
        tamper_log()
    elif check == "tampered-log-held":
        check_tampered_log_held()
    elif check == "snapshot" and len(args) == 1:
        (state_dir() / (args[0] + ".json")).write_text(json.dumps(snapshot(), indent=1))
    elif check == "nothing-left" and len(args) == 1:
        check_nothing_left(args[0])
    else:
        raise SystemExit(f"prefix-state: unknown check or wrong arguments: {' '.join(sys.argv[1:])}")
    finish()


if __name__ == "__main__":
    main()
