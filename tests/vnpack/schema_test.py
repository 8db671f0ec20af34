#!/usr/bin/env python3
"""schema_test.py VNPACK STUB SOURCE_DIR -- the project schema against the projects vnpack reads.

Every project in the repository (the example, the test projects, the
benchmark's) is valid under tools/vnpack/project.schema.json, and each
project in a table of wrong ones is refused both by the schema and by vnpack,
so that an editor's checks and the packager's agree.
"""
import copy
import os
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib

import jsonschema

vnpack, stub, source = sys.argv[1:4]
schema_path = os.path.join(source, "tools/vnpack/project.schema.json")
with open(schema_path, encoding="utf-8") as f:
    import json
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
failures = []


def read(path):
    with open(os.path.join(source, path), encoding="utf-8") as f:
        return f.read()


def projects():
    yield "examples/lumivox/project.toml", read("examples/lumivox/project.toml")
    yield "tests/vnpack/fixture-project.toml", read("tests/vnpack/fixture-project.toml")
    wine = read("tests/vnpack/wine_build_test.sh")
    yield "tests/vnpack/wine_build_test.sh", re.search(r"<<'TOML'\n(.*?)\nTOML\n", wine, re.S).group(1)
    bench = read("bench/make_payload.py")
    template = re.search(r'PROJECT = """(.*?)"""', bench, re.S).group(1)
    yield "bench/make_payload.py", template.replace("\\\\", "\\").format(title="Bench")


def init_project():
    """the project.toml `vnpack init` writes"""
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "App.exe")
        with open(program, "wb") as f:
            f.write(b"MZ")
        r = subprocess.run([vnpack, "init", os.path.join(work, "p"), "--name", "App", "--exe", program],
                           capture_output=True, text=True)
        if r.returncode != 0:
            failures.append("vnpack init failed: " + r.stderr)
            return ""
        with open(os.path.join(work, "p", "project.toml"), encoding="utf-8") as f:
            return f.read()


for name, text in [*projects(), ("vnpack init's project", init_project())]:
    errors = [e.message for e in validator.iter_errors(tomllib.loads(text))]
    if errors:
        failures.append(f"{name}: not valid under the schema: {errors}")

example = tomllib.loads(read("examples/lumivox/project.toml"))
fixture_text = read("tests/vnpack/fixture-project.toml")


def edited(change):
    project = copy.deepcopy(tomllib.loads(fixture_text))
    change(project)
    return project


def setter(*path_and_value):
    *path, value = path_and_value

    def change(p):
        at = p
        for key in path[:-1]:
            at = at[key]
        at[path[-1]] = value
    return change


def deleter(*path):
    def change(p):
        at = p
        for key in path[:-1]:
            at = at[key]
        del at[path[-1]]
    return change


# (name, change, text of vnpack's message)
WRONG = [
    ("unknown key", setter("product", "colour", "red"), "unknown key 'colour'"),
    ("unknown table", setter("installer", {"x": 1}), "unknown key 'installer'"),
    ("version wrong type", setter("product", "version", 2), "[product] version must be a string"),
    ("version not numbers", setter("product", "version", "2.1-beta"), "decimal numbers"),
    ("old key", setter("ver", "2.1.2"), "'ver' is the old project format"),
    ("old table", setter("cds", {"n": "x.lnk", "f": "#exe#"}), "'cds' is the old project format"),
    ("location number", setter("product", "location", 26), "CSIDL number"),
    ("location unknown", setter("product", "location", "nowhere"), "not a folder this tool knows"),
    ("missing location", deleter("product", "location"), "missing required key 'location'"),
    ("bad root", lambda p: p["registry"][0].update(root="HKXX"), "not a registry root"),
    ("root number", lambda p: p["registry"][0].update(root=1), "root is a number"),
    ("registry float", lambda p: p["registry"][0]["values"].update(Flags=1.5), "REG_DWORD"),
    ("product key without root", setter("product", "registry_key", "Software\\Kestrova"), "not a registry root"),
    ("bad where", lambda p: p["shortcuts"][0].update(where="startmenu"), "write \"desktop\""),
    ("shortcut without target", lambda p: p["shortcuts"][0].pop("target"), "missing required key 'target'"),
    ("desktop in a folder", lambda p: p["shortcuts"][0].update(folder="x"), "a desktop shortcut has no folder"),
    ("extension without dot", setter("setup", "scrambled_extensions", ["dat"]), "one extension with its dot"),
    ("macro without #s", setter("macros", {"title": "x"}), "must be written between #s"),
    ("password in signing", setter("signing", {"password": "x"}), "must not hold a password"),
    ("old folder page key", setter("dirpage", True), "write `folder_page = ...` in [setup]"),
    ("folder page not a boolean", setter("setup", "folder_page", "yes"), "[setup] folder_page must be a boolean"),
    ("whole key not a boolean", lambda p: p["registry"][0].update(delete_key="yes"), "delete_key must be a boolean"),
    ("whole key without the key", deleter("product", "registry_key"), "delete_registry_key without registry_key"),
    ("entry key a path", setter("uninstall_entry", "key", "Apps\\Lumivox"), "holds a backslash"),
    ("entry key dots", setter("uninstall_entry", "key", ". ."), "only dots and blanks"),
    ("entry unknown key", setter("uninstall_entry", "version", "1"), "unknown key 'version'"),
    ("entry name empty", setter("uninstall_entry", "display_name", ""), "must not be empty"),
]


def to_toml(value, path=()):
    """A TOML text of `value`, enough for the projects here."""
    def scalar(v):
        if isinstance(v, bool):
            return "true" if v else "false"
        if isinstance(v, (int, float)):
            return repr(v)
        if isinstance(v, str):
            return json.dumps(v, ensure_ascii=False)
        if isinstance(v, list):
            return "[" + ", ".join(scalar(x) for x in v) + "]"
        raise TypeError(v)
    lines, tables = [], []
    for k, v in value.items():
        key = json.dumps(k) if not re.fullmatch(r"[A-Za-z0-9_-]+", k) else k
        if isinstance(v, dict):
            tables.append((key, v, False))
        elif isinstance(v, list) and v and all(isinstance(x, dict) for x in v):
            tables.append((key, v, True))
        else:
            lines.append(f"{key} = {scalar(v)}")
    out = "\n".join(lines) + ("\n" if lines else "")
    for key, v, is_array in tables:
        name = ".".join(path + (key,))
        for item in (v if is_array else [v]):
            out += f"\n[[{name}]]\n" if is_array else f"\n[{name}]\n"
            out += to_toml(item, path + (key,))
    return out


def fixture_folder(root, project):
    """The files the fixture project names, as tests/vnpack/test_project.cpp writes them."""
    for d in ("files/data", "lang", "license", "skin"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    files = {
        "project.toml": to_toml(project),
        "lang/en.toml": 'language = "English"\ncode = "en"\n[title]\ntext = "Setup"\n',
        "lang/ru.toml": 'language = "Русский"\ncode = "ru"\n[title]\ntext = "Установка"\n',
        "license/en.rtf": "{\\rtf1 Licence}",
        "files/Lumivox.exe": "x" * 3000,
        "files/data/sample.dat": "0123456789",
    }
    for path, text in files.items():
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)


with tempfile.TemporaryDirectory() as work:
    def build(project, name):
        folder = os.path.join(work, name)
        shutil.rmtree(folder, ignore_errors=True)
        fixture_folder(folder, project)
        return subprocess.run([vnpack, "build", folder, "-o", os.path.join(work, "setup.exe"), "--stub", stub],
                              capture_output=True, text=True)

    unchanged = build(edited(lambda p: None), "unchanged")
    if unchanged.returncode != 0:
        failures.append("the fixture written back as TOML does not build: " + unchanged.stderr)
    for name, change, message in WRONG:
        project = edited(change)
        if validator.is_valid(project):
            failures.append(f"{name}: the schema accepts it")
        r = build(project, "wrong")
        if r.returncode != 1 or message not in r.stderr:
            failures.append(f"{name}: vnpack exited {r.returncode}, expected 1 and '{message}' in: {r.stderr}")

for f in failures:
    print("FAIL:", f)
print(f"schema test: {len(WRONG)} wrong projects, {'ok' if not failures else 'FAILED'}")
sys.exit(1 if failures else 0)
