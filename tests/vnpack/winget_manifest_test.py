#!/usr/bin/env python3
"""winget_manifest_test.py VNPACK STUB PROJECT WORK -- vnpack winget's manifests against winget's schema 1.10.0

Builds the example (PROJECT) with the real setup program (STUB), once as it
is (a per-user product) and once per machine, writes each one's manifests
and checks every field: required keys, no key the schema does not know,
types, lengths, patterns and enumerations (the tables below are written from
winget's manifest schema 1.10.0), the values the setup's registry entry and
exit codes dictate, and InstallerSha256 equal to sha256sum of the setup.
Then the inputs vnpack must refuse, each with its message.
"""
import re
import shutil
import subprocess
import sys
import tomllib
from pathlib import Path

import yaml

vnpack, stub, project, work = sys.argv[1:5]
work = Path(work)
fails = []


def fail(message):
    fails.append(message)


ID = r"^[^.\s\\/:*?\"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?\"<>|\x01-\x1f]{1,32}){1,7}$"
VERSION = r"^[^\\/:*?\"<>|\x01-\x1f]+$"
LOCALE = r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$"
URL = r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$"
SHA = r"^[A-Fa-f0-9]{64}$"
MANIFEST_VERSION = r"^\d+\.\d+\.\d+$"
RESPONSES = {"packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency",
             "diskFull", "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport",
             "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
             "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported", "custom"}


def text(pattern=None, low=1, high=None, enum=None):
    return ("str", pattern, low, high, enum)


# field: (type, pattern, min length, max length, enumeration); "required" lists per file
SCHEMA = {
    "version": {
        "required": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
        "fields": {
            "PackageIdentifier": text(ID, 1, 128), "PackageVersion": text(VERSION, 1, 128),
            "DefaultLocale": text(LOCALE, 1, 20), "ManifestType": text(enum={"version"}),
            "ManifestVersion": text(MANIFEST_VERSION),
        },
    },
    "installer": {
        "required": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
        "fields": {
            "PackageIdentifier": text(ID, 1, 128), "PackageVersion": text(VERSION, 1, 128),
            "InstallerType": text(enum={"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn",
                                        "pwa", "portable", "advancedInstaller"}),
            "Scope": text(enum={"user", "machine"}),
            "InstallModes": ("list", text(enum={"interactive", "silent", "silentWithProgress"}), 0, 3, None),
            "InstallerSwitches": ("map", {k: text(None, 1, 512) for k in
                                          ("Silent", "SilentWithProgress", "Interactive", "InstallLocation", "Log",
                                           "Upgrade", "Repair")} | {"Custom": text(None, 1, 2048)}, 0, None, None),
            "ExpectedReturnCodes": ("list", ("map", {"InstallerReturnCode": ("int", None, -2147483648, 4294967295, None),
                                                     "ReturnResponse": text(enum=RESPONSES),
                                                     "ReturnResponseUrl": text(URL, 1, 2048)}, 0, None, None),
                                    0, 128, None),
            "UpgradeBehavior": text(enum={"install", "uninstallPrevious", "deny"}),
            "ProductCode": text(None, 1, 255),
            "AppsAndFeaturesEntries": ("list", ("map", {"DisplayName": text(None, 1, 256), "Publisher": text(None, 1, 256),
                                                        "DisplayVersion": text(None, 1, 128),
                                                        "ProductCode": text(None, 1, 255),
                                                        "UpgradeCode": text(None, 1, 255),
                                                        "InstallerType": text()}, 0, None, None), 0, 128, None),
            "ElevationRequirement": text(enum={"elevationRequired", "elevationProhibited", "elevatesSelf"}),
            "Installers": ("list", ("map", {"Architecture": text(enum={"x86", "x64", "arm", "arm64", "neutral"}),
                                            "InstallerUrl": text(URL, 1, 2048),
                                            "InstallerSha256": text(SHA)}, 0, None, None), 1, 1024, None),
            "ManifestType": text(enum={"installer"}), "ManifestVersion": text(MANIFEST_VERSION),
        },
    },
    "defaultLocale": {
        "required": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                     "ShortDescription", "ManifestType", "ManifestVersion"],
        "fields": {
            "PackageIdentifier": text(ID, 1, 128), "PackageVersion": text(VERSION, 1, 128),
            "PackageLocale": text(LOCALE, 1, 20), "Publisher": text(None, 2, 256), "PackageName": text(None, 2, 256),
            "License": text(None, 3, 512), "ShortDescription": text(None, 3, 256),
            "PackageUrl": text(URL, 1, 2048), "PublisherSupportUrl": text(URL, 1, 2048),
            "ManifestType": text(enum={"defaultLocale"}), "ManifestVersion": text(MANIFEST_VERSION),
        },
    },
}
INSTALLER_REQUIRED = ["Architecture", "InstallerUrl", "InstallerSha256"]


def check_value(where, value, rule):
    kind, a, low, high, enum = rule
    if kind == "str":
        if not isinstance(value, str):
            return fail(f"{where} is {value!r} ({type(value).__name__}), not a string")
        if a and not re.match(a, value):
            fail(f"{where} {value!r} does not match {a}")
        if len(value) < low or (high and len(value) > high):
            fail(f"{where} {value!r} has {len(value)} characters, not {low} to {high}")
        if enum and value not in enum:
            fail(f"{where} {value!r} is not one of {sorted(enum)}")
    elif kind == "int":
        if not isinstance(value, int) or isinstance(value, bool) or not low <= value <= high or value == 0:
            fail(f"{where} is {value!r}, not a non-zero integer from {low} to {high}")
    elif kind == "list":
        if not isinstance(value, list) or not low <= len(value) <= (high or len(value)):
            return fail(f"{where} is {value!r}, not a list of {low} to {high} items")
        if len(set(map(repr, value))) != len(value):
            fail(f"{where} repeats an item")
        for i, item in enumerate(value):
            check_value(f"{where}[{i}]", item, a)
    elif kind == "map":
        if not isinstance(value, dict):
            return fail(f"{where} is {value!r}, not a mapping")
        for key, item in value.items():
            if key not in a:
                fail(f"{where} has {key}, which the schema does not know")
            else:
                check_value(f"{where}.{key}", item, a[key])


def check_file(path, kind):
    raw = path.read_text(encoding="utf-8")
    lines = raw.splitlines()
    schema_line = f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.1.10.0.schema.json"
    if schema_line not in lines[:3]:
        fail(f"{path.name} does not begin with {schema_line!r}")
    data = yaml.safe_load(raw)
    if not isinstance(data, dict):
        fail(f"{path.name} is not a mapping")
        return {}
    for key in SCHEMA[kind]["required"]:
        if key not in data:
            fail(f"{path.name} lacks the required {key}")
    check_value(path.name, data, ("map", SCHEMA[kind]["fields"], 0, None, None))
    if data.get("ManifestVersion") != "1.10.0" or data.get("ManifestType") != kind:
        fail(f"{path.name} is a {data.get('ManifestType')} manifest of version {data.get('ManifestVersion')}")
    return data


def run(*args):
    return subprocess.run([vnpack, *map(str, args)], capture_output=True, text=True)


def build(source, name):
    setup = work / name
    result = run("build", source, "-o", setup, "--arch", "x64", "--stub", stub)
    if result.returncode != 0:
        raise SystemExit(f"winget test: vnpack build {source} failed: {result.stderr}")
    return setup


WINGET_ARGS = ["--id", "Kestrova.Lumivox", "--url", "https://example.invalid/lumivox-setup.exe",
               "--license", "Proprietary", "--short-description", "Sees the light in your photographs"]


def check_set(setup, out, machine):
    result = run("winget", setup, *WINGET_ARGS, "-o", out)
    if result.returncode != 0:
        return fail(f"vnpack winget {setup.name} failed: {result.stderr}")
    if "is not signed" not in result.stderr:
        fail(f"no note that the unsigned {setup.name} must be signed before its manifest is made: {result.stderr!r}")
    version = check_file(out / "Kestrova.Lumivox.yaml", "version")
    installer = check_file(out / "Kestrova.Lumivox.installer.yaml", "installer")
    locale = check_file(out / "Kestrova.Lumivox.locale.en-US.yaml", "defaultLocale")
    ver = tomllib.loads(Path(project, "project.toml").read_text())["product"]["version"]
    sha = subprocess.run(["sha256sum", str(setup)], capture_output=True, text=True).stdout.split()[0]
    for name, data in (("version", version), ("installer", installer), ("defaultLocale", locale)):
        if data.get("PackageIdentifier") != "Kestrova.Lumivox" or data.get("PackageVersion") != ver:
            fail(f"the {name} manifest names {data.get('PackageIdentifier')} {data.get('PackageVersion')}")
    if version.get("DefaultLocale") != "en-US":
        fail(f"DefaultLocale is {version.get('DefaultLocale')}")
    for item in installer.get("Installers") or [{}]:
        for key in INSTALLER_REQUIRED:
            if key not in item:
                fail(f"an installer lacks the required {key}")
        if str(item.get("InstallerSha256", "")).lower() != sha:
            fail(f"InstallerSha256 {item.get('InstallerSha256')} is not the setup's sha256sum {sha}")
        if item.get("Architecture") != "x64" or item.get("InstallerUrl") != WINGET_ARGS[3]:
            fail(f"the installer is {item}")
    expected = {
        "InstallerType": "exe",
        "Scope": "machine" if machine else "user",
        "InstallModes": ["interactive", "silent", "silentWithProgress"],
        "InstallerSwitches": {"Silent": "/quiet", "SilentWithProgress": "/passive",
                              "InstallLocation": '/dir="<INSTALLPATH>"', "Log": '/log="<LOGPATH>"'},
        "ExpectedReturnCodes": [{"InstallerReturnCode": 1602, "ReturnResponse": "cancelledByUser"},
                                {"InstallerReturnCode": 1618, "ReturnResponse": "installInProgress"},
                                {"InstallerReturnCode": 1638, "ReturnResponse": "alreadyInstalled"},
                                {"InstallerReturnCode": 1639, "ReturnResponse": "invalidParameter"},
                                {"InstallerReturnCode": 5, "ReturnResponse": "blockedByPolicy"}],
        "UpgradeBehavior": "install",
        "ProductCode": "Lumivox",
        # what the setup writes: DisplayName "#title#", Publisher "#pub#", DisplayVersion "ver"
        "AppsAndFeaturesEntries": [{"DisplayName": "Lumivox", "Publisher": "Kestrova", "DisplayVersion": ver,
                                    "ProductCode": "Lumivox"}],
    }
    for key, value in expected.items():
        if installer.get(key) != value:
            fail(f"installer {key} is {installer.get(key)!r}, expected {value!r}")
    if machine != (installer.get("ElevationRequirement") == "elevationRequired"):
        fail(f"ElevationRequirement is {installer.get('ElevationRequirement')} for a "
             f"{'per-machine' if machine else 'per-user'} product")
    for key, value in {"Publisher": "Kestrova", "PackageName": "Lumivox", "License": "Proprietary",
                       "ShortDescription": WINGET_ARGS[7],
                       "PublisherSupportUrl": "https://example.invalid/lumivox/help"}.items():
        if locale.get(key) != value:
            fail(f"defaultLocale {key} is {locale.get(key)!r}, expected {value!r}")


def edited(text, old, new):
    """text with its first `old` (a string or a pattern) replaced; a project edit that finds nothing is an error"""
    changed = old.sub(new, text, count=1) if isinstance(old, re.Pattern) else text.replace(old, new, 1)
    if changed == text:
        raise SystemExit(f"winget test: the example project has no {getattr(old, 'pattern', old)!r} to change")
    return changed


def main():
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    check_set(build(project, "user.exe"), work / "user", machine=False)

    machine_project = work / "machine-project"
    shutil.copytree(project, machine_project)
    toml = machine_project / "project.toml"
    toml.write_text(edited(toml.read_text(), "per_user = true", "per_user = false"))
    check_set(build(machine_project, "machine.exe"), work / "machine", machine=True)

    bare_project = work / "bare-project"
    shutil.copytree(project, bare_project)
    toml = bare_project / "project.toml"
    toml.write_text(edited(toml.read_text(), re.compile(r"(?ms)^\[uninstall_entry\].*?(?=^# The desktop shortcut)"), ""))
    bare = build(bare_project, "bare.exe")

    setup = work / "user.exe"
    refusals = [
        ([bare, *WINGET_ARGS], 1, "add [uninstall_entry]"),
        ([setup, "--id", "Lumivox", *WINGET_ARGS[2:]], 1, "2 to 8 parts"),
        ([setup, *WINGET_ARGS[:3], "ftp://example.invalid/x.exe", *WINGET_ARGS[4:]], 1, "--url must be"),
        ([setup, *WINGET_ARGS[:5], "x", *WINGET_ARGS[6:]], 1, "--license must"),
        ([setup, *WINGET_ARGS[:6]], 2, "winget needs --short-description"),
        ([work / "missing.exe", *WINGET_ARGS], 1, "cannot open"),
    ]
    for i, (args, code, message) in enumerate(refusals):
        out = work / f"refused-{i}"
        result = run("winget", *args, "-o", out)
        if result.returncode != code or message not in result.stderr:
            fail(f"vnpack winget {' '.join(map(str, args))}: exit {result.returncode}, {result.stderr!r}; "
                 f"expected {code} and {message!r}")
        if out.exists() and any(out.iterdir()):
            fail(f"a refused manifest left files in {out}")
    for message in fails:
        print("winget test: " + message, file=sys.stderr)
    sys.exit(1 if fails else 0)


main()
