#!/usr/bin/env python3
"""size_report.py -- where the bytes of vnsetup.exe go, read from the linker's maps; its size against NSIS's and the budget.

    size_report.py report [--budget FILE] [--nsis] ARCH:BUILD ...
    size_report.py check --budget FILE ARCH:EXE ...

report: for each Windows build folder BUILD (ARCH i686 or x86_64), the bytes
of BUILD/app/vnsetup.exe by origin, from the map of its link (vnsetup.map)
and from the map of the same objects linked without link-time optimisation
(vnsetup-plain.map), which keeps every function in the object it came from:
our modules, the C++ templates instantiated in them (by family, with the
modules that instantiate each), the libraries, imports, resources,
relocations and headers; then the largest objects. Ends with the sizes
beside empty NSIS installers (--nsis: made with makensis) and the budget.
check: only the budget. Both exit 1 when a program exceeds its budget.
"""
import argparse
import collections
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

OWN_MODULES = ("app", "tree", "texts", "engine", "ui")
STD_PREFIXES = ("_ZNSt", "_ZNKSt", "_ZSt", "_ZN9__gnu_cxx", "_ZNK9__gnu_cxx", "_ZZNSt", "_ZZNKSt", "_ZTVSt",
                "_ZTISt", "_ZTSSt", "_ZGVZNSt")
IMPORT_MEMBER = re.compile(r"^(lib\w+?(s\d+|h|t)|d\d+)\.o$")
RESOURCE_KINDS = {3: "icon", 14: "icon", 5: "dialogs", 24: "manifest", 16: "version", 6: "strings"}
NSIS_TARGETS = {"i686": "x86-unicode", "x86_64": "amd64-unicode"}
CODE, DATA, UNWIND = 0, 1, 2
TEMPLATES = "C++ templates instantiated in our code"
AFTER_LTO = "own code with its templates"


# --- the linker's map -------------------------------------------------------

class Piece:
    """An input section of the link: its output section, name, size and the object it came from."""
    __slots__ = ("out", "name", "size", "origin")

    def __init__(self, out, name, size, origin):
        self.out, self.name, self.size, self.origin = out, name, size, origin


def read_map(path):
    """(placed pieces, discarded pieces) of a GNU ld map; the discarded ones are the duplicate template copies."""
    try:
        with open(path, errors="replace") as f:
            lines = f.read().split("\n")
    except OSError as e:
        sys.exit("size_report: cannot read %s: %s" % (path, e.strerror))
    try:
        dropped = lines.index("Discarded input sections")
        start = lines.index("Linker script and memory map")
    except ValueError:
        sys.exit("size_report: %s is not a GNU ld map file" % path)
    return parse_pieces(lines[start + 1:], True), parse_pieces(lines[dropped + 1:start], False)


HEAD = re.compile(r"^(\.\S+)")
WHOLE = re.compile(r"^ ([^\s*]\S*)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
NAME_ALONE = re.compile(r"^ ([^\s*]\S*)$")
REST = re.compile(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")


def parse_pieces(lines, placed):
    pieces, out, i = [], None, 0
    while i < len(lines):
        line = lines[i]
        i += 1
        head = HEAD.match(line)
        if head and placed:
            out = head.group(1)
            continue
        m = WHOLE.match(line)
        if m:
            pieces.append(Piece(out, m.group(1), int(m.group(2), 16), m.group(3)))
            continue
        m = NAME_ALONE.match(line)
        n = REST.match(lines[i]) if m and i < len(lines) else None
        if n:  # a long section name stands on a line of its own
            pieces.append(Piece(out, m.group(1), int(n.group(1), 16), n.group(2)))
            i += 1
    return pieces


# --- the image --------------------------------------------------------------

def read_image(path):
    """(file size, {section: raw size}, Counter of resource bytes by kind) of a PE file."""
    try:
        with open(path, "rb") as f:
            data = f.read()
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError
        count, symbols_at, symbols, optional_size = struct.unpack_from("<H4xIIH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        sections, kinds = {}, collections.Counter()
        for k in range(count):
            name, rva, raw_size, raw_at = struct.unpack_from("<8s4xIII", data, optional + optional_size + 40 * k)
            name = name.rstrip(b"\0").decode()
            if name.startswith("/"):  # a long name, kept in the string table behind the symbols
                at = symbols_at + 18 * symbols + int(name[1:])
                name = data[at:data.index(b"\0", at)].decode()
            sections[name[:8]] = raw_size
            if resource_rva and rva == resource_rva:
                add_resources(data, raw_at, 0, None, kinds)
    except OSError as e:
        sys.exit("size_report: cannot read %s: %s" % (path, e.strerror))
    except (ValueError, struct.error):
        sys.exit("size_report: %s is not a PE image" % path)
    return len(data), sections, kinds


def add_resources(data, base, offset, kind, kinds):
    named, numbered = struct.unpack_from("<HH", data, base + offset + 12)
    for e in range(named + numbered):
        ident, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * e)
        this = kind or RESOURCE_KINDS.get(ident, "other")
        if target & 0x80000000:
            add_resources(data, base, target & 0x7FFFFFFF, this, kinds)
        else:
            kinds[this] += struct.unpack_from("<I", data, base + target + 4)[0]


# --- where a piece comes from -------------------------------------------------

def member_of(origin):
    """(path, member or None) of an origin such as /usr/lib/libz.a(inflate.o)."""
    m = re.match(r"^(.*)\((.*)\)$", origin)
    return (m.group(1), m.group(2)) if m else (origin, None)


def own_module(piece):
    """Our module (a top folder of the build) that a piece came from, or None."""
    if piece.out == ".rsrc":
        return None
    path = member_of(piece.origin)[0]
    first = path.split("/")[0]
    if first in OWN_MODULES:
        return first
    # an object named by its full path (the process entry, linked after the libraries)
    m = re.search(r"/(%s)/CMakeFiles/" % "|".join(OWN_MODULES), path)
    return m.group(1) if m else None


def symbol_of(section):
    """The function or object a section holds: .text$_ZN... and .text.unlikely._ZN... both name it."""
    symbol = re.sub(r"^\.[a-z]+(\.(unlikely|startup|hot))?[.$]?", "", section)
    return re.sub(r"\.(lto_priv|isra|part|constprop|cold)(\.\d+)?", "", symbol)


def is_template(piece):
    symbol = symbol_of(piece.name)  # no_throw_runtime.cpp's std::__throw_* are our own code
    return symbol.startswith(STD_PREFIXES) and not re.match(r"_ZSt\d+__throw_", symbol)


def library_row(piece):
    path, member = member_of(piece.origin)
    base = os.path.basename(path)
    if piece.out == ".reloc":
        return "base relocations (for ASLR)"
    if piece.out == ".rsrc":
        return "resources"
    if piece.out.startswith(".idata") or (member and IMPORT_MEMBER.match(member)):
        return "imports (directory, address table, names, thunks)"
    if ".ltrans" in base:
        return AFTER_LTO
    if base == "libstdc++.a":
        return "libstdc++ compiled members"
    if base in ("libgcc.a", "libgcc_eh.a"):
        return "libgcc (64-bit arithmetic, stack probe)"
    if base in ("libpthread.a", "libwinpthread.a"):
        return "winpthread"
    if base == "libz.a":
        return "zlib (inflate)"
    if base == "libuuid.a" or (member and member.endswith("-shell32.o")):
        return "interface ids (uuid)"
    if base.startswith("crt") or base in ("libmingw32.a", "libmingwex.a", "libmsvcrt.a", "libmoldname.a"):
        return "mingw runtime start-up (crt, mingw32, mingwex)"
    return "other: " + base


def row_of(piece, split_own):
    module = own_module(piece)
    if not module:
        return library_row(piece)
    if not split_own:
        return AFTER_LTO
    return TEMPLATES if is_template(piece) else "own code: " + module


def column_of(piece):
    if piece.out == ".text":
        return CODE
    if piece.out in (".eh_frame", ".pdata", ".xdata"):
        return UNWIND
    return DATA


# --- template families ----------------------------------------------------------

def demangle(symbols):
    symbols = sorted(symbols)
    try:
        out = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True, check=True)
        return dict(zip(symbols, out.stdout.split("\n")))
    except (OSError, subprocess.CalledProcessError):
        return {s: s for s in symbols}


DEFAULT_ARGUMENTS = re.compile(r", std::(allocator|less|equal_to|hash|default_delete|char_traits)<[^<>]*>")
FAMILIES = [  # prefix of the owner's name, family
    ("std::basic_string<char16_t", "std::u16string"), ("std::basic_string<char", "std::string"),
    ("u16string", "std::u16string"), ("string", "std::string"),
    ("std::_Hashtable", "std::unordered_map/set"), ("std::__detail::_Hash", "std::unordered_map/set"),
    ("std::__detail::_Map_base", "std::unordered_map/set"), ("std::__detail::_Prime", "std::unordered_map/set"),
    ("std::__detail::_Insert", "std::unordered_map/set"), ("std::unordered_", "std::unordered_map/set"),
    ("std::_Rb_tree", "std::map/set"), ("std::map<", "std::map/set"), ("std::set<", "std::map/set"),
    ("std::_Function", "std::function"), ("std::function<", "std::function"),
    ("std::unique_ptr", "std::unique_ptr"), ("std::__uniq_ptr", "std::unique_ptr"),
    ("std::make_unique", "std::unique_ptr"), ("std::default_delete", "std::unique_ptr"),
    ("std::__introsort", "std::sort"), ("std::__insertion_sort", "std::sort"), ("std::__sort", "std::sort"),
    ("std::__adjust_heap", "std::sort"), ("std::__heap", "std::sort"), ("std::__move_median", "std::sort"),
    ("std::__unguarded", "std::sort"), ("std::__final_insertion", "std::sort"),
    ("std::__detail::__to_chars", "std::to_chars/to_string"), ("std::to_string", "std::to_chars/to_string"),
    ("std::__detail::__variant", "std::variant"), ("std::variant", "std::variant"),
]
WHOLE_FAMILIES = ("std::u16string", "std::string", "std::sort", "std::to_chars/to_string")


def shorten(text):
    text = text.replace("std::__cxx11::", "std::")
    for char, name in (("char16_t", "u16string"), ("char", "string")):
        text = text.replace("std::basic_string<%s, std::char_traits<%s>, std::allocator<%s> >" % ((char,) * 3), name)
    while True:
        shorter = DEFAULT_ARGUMENTS.sub("", text)
        if shorter == text:
            return text.replace(" >", ">")
        text = shorter


def top_level(text, stop):
    """Index of the first character of stop outside <> and (), or len(text)."""
    depth = 0
    for i, c in enumerate(text):
        if depth == 0 and c in stop:
            return i
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
    return len(text)


def scopes(name):
    """name split at its top-level '::'."""
    parts, depth, begin, i = [], 0, 0, 0
    while i < len(name):
        if name[i] == "<":
            depth += 1
        elif name[i] == ">":
            depth -= 1
        elif depth == 0 and name.startswith("::", i):
            parts.append(name[begin:i])
            begin = i + 2
            i += 1
        i += 1
    return parts + [name[begin:]]


def first_argument(rest):
    at = rest.find("<")
    if at < 0:
        return ""
    inner = rest[at + 1:]
    argument = inner[:top_level(inner, ",>")].strip()
    return "<%s>" % (argument if len(argument) <= 36 else argument[:33] + "...")


def family(demangled):
    """The container or algorithm a library function belongs to, with its first template argument."""
    text = shorten(demangled)
    for prefix in ("guard variable for ", "vtable for ", "typeinfo for ", "typeinfo name for "):
        if text.startswith(prefix):
            text = text[len(prefix):]
    name = text[:top_level(text, "(")]
    space = top_level(name, " ")  # a function template's return type comes first
    if space < len(name):
        name = name[space + 1:]
    parts = scopes(name)
    owner = "::".join(parts[:-1]) if len(parts) > 1 and "<" in parts[-2] else name  # a member: its class
    for prefix, label in FAMILIES:
        if owner.startswith(prefix):
            return label if label in WHOLE_FAMILIES else label + first_argument(owner)
    at = owner.find("<")
    return owner[:at] + first_argument(owner[at:]) if at >= 0 else owner


# --- the report -----------------------------------------------------------------

def kb(n):
    return "%.1f" % (n / 1024)


def table_row(label, cells):
    return "  %-50s" % label + "".join("%8s" % c for c in cells)


def report(arch, build):
    exe = os.path.join(build, "app", "vnsetup.exe")
    maps = [os.path.join(build, "app", name) for name in ("vnsetup.map", "vnsetup-plain.map")]
    for path in [exe] + maps:
        if not os.path.isfile(path):
            sys.exit("size_report: %s is missing: build the targets vnsetup and vnsetup-plain in %s (make size)"
                     % (path, build))
    file_size, sections, resources = read_image(exe)
    shipped, _ = read_map(maps[0])
    plain, plain_dropped = read_map(maps[1])

    def in_file(p):  # .bss and debugging sections take no bytes; a stripped image cuts names to 8 characters
        return sections.get(p.out[:8], 0) > 0

    def rows(pieces, split_own):
        found = {}
        for p in pieces:
            if in_file(p):
                found.setdefault(row_of(p, split_own), [0, 0, 0])[column_of(p)] += p.size
        return found

    after, before = rows(shipped, False), rows(plain, True)
    order = ["own code: " + m for m in OWN_MODULES] + [TEMPLATES, AFTER_LTO]
    order += sorted((set(after) | set(before)) - set(order), key=lambda r: -sum(after.get(r, before.get(r))))
    print("%s vnsetup.exe, %d bytes: where they go, in KB (1,024 bytes). \"shipped\" is this file; \"plain\""
          % (arch, file_size))
    print("links the same objects without link-time optimisation, which keeps each function in its module.")
    print(table_row("", ("code", "data", "unwind", "shipped", "plain")))
    for row in (r for r in order if r in after or r in before):
        a, b = after.get(row), before.get(row)
        cells = [kb(x) for x in a] + [kb(sum(a))] if a else ["", "", "", "-"]
        print(table_row(row, cells + [kb(sum(b)) if b else "-"]))
    placed = sum(sum(v) for v in after.values())
    print(table_row("PE headers, section alignment", ("", "", "", kb(file_size - placed))))
    print(table_row("total", ("", "", "", kb(file_size))))
    directory = sum(after.get("resources", [0, 0, 0])) - sum(resources.values())
    print("  resources: " + ", ".join("%s %s" % (k, kb(v)) for k, v in resources.most_common())
          + ", directory %s" % kb(directory))
    print()

    templates = [p for p in plain if in_file(p) and own_module(p) and is_template(p)]
    copies = [p for p in plain_dropped if own_module(p) and is_template(p)]
    names = demangle({symbol_of(p.name) for p in templates + copies})
    sizes, users = collections.Counter(), collections.defaultdict(set)
    for p in templates:
        sizes[family(names[symbol_of(p.name)])] += p.size
    for p in templates + copies:
        users[family(names[symbol_of(p.name)])].add(own_module(p))
    print("  %s (plain), by family, and the modules that instantiate them:" % TEMPLATES)
    shown = sizes.most_common(16)
    for name, size in shown:
        print("    %-54s %6s   %s" % (name, kb(size), " ".join(m for m in OWN_MODULES if m in users[name])))
    rest = sum(sizes.values()) - sum(s for _, s in shown)
    if rest:
        print("    %-54s %6s" % ("%d more families" % (len(sizes) - len(shown)), kb(rest)))
    print()

    objects = collections.Counter()
    for p in plain:
        if in_file(p) and not (own_module(p) and is_template(p)):
            objects[short_origin(p.origin)] += p.size
    print("  largest objects (plain; ours without the templates they instantiate):")
    for name, size in objects.most_common(16):
        print("    %-54s %6s" % (name, kb(size)))
    print()
    return file_size


def short_origin(origin):
    path, member = member_of(origin)
    if member:
        return "%s(%s)" % (os.path.basename(path), member)
    if path.startswith("/") or path == "dll stuff":
        return {"dll stuff": "base relocations"}.get(path, os.path.basename(path))
    return re.sub(r"CMakeFiles/[^/]+\.dir/", "", path)


# --- NSIS and the budget ----------------------------------------------------------

def nsis_sizes():
    """Sizes of NSIS installers of no files, by architecture (zlib, Unicode, as in the install bench)."""
    makensis = shutil.which("makensis")
    if not makensis:
        sys.exit("size_report: makensis is missing (scripts/install-deps.sh nsis)")
    sizes = {}
    with tempfile.TemporaryDirectory() as work:
        for arch, target in NSIS_TARGETS.items():
            with open(os.path.join(work, target + ".nsi"), "w") as f:
                f.write('Unicode true\nTarget %s\nSetCompressor zlib\nOutFile "%s.exe"\n'
                        'RequestExecutionLevel user\nSection\nSectionEnd\n' % (target, target))
            done = subprocess.run([makensis, "-V1", target + ".nsi"], cwd=work, capture_output=True, text=True)
            if done.returncode != 0:
                sys.exit("size_report: makensis failed for an empty %s installer:\n%s" % (target, done.stdout))
            sizes[arch] = os.path.getsize(os.path.join(work, target + ".exe"))
    return sizes


def read_budget(path):
    budget = {}
    try:
        with open(path) as f:
            for number, line in enumerate(f, 1):
                words = line.split("#", 1)[0].split()
                if not words:
                    continue
                if len(words) != 2 or not words[1].isdigit():
                    sys.exit("size_report: %s:%d: expected 'ARCH BYTES'" % (path, number))
                budget[words[0]] = int(words[1])
    except OSError as e:
        sys.exit("size_report: cannot read %s: %s" % (path, e.strerror))
    return budget


def judge(sizes, budget_file, theirs):
    """Prints each size beside NSIS's and its budget; True when every size is within its budget."""
    budget = read_budget(budget_file) if budget_file else {}
    within = True
    print("setup program without payload (vnsetup.exe%s):" % ("; NSIS 3: an installer of no files, zlib, Unicode"
                                                              if theirs else ""))
    print("  %-8s %10s %10s %7s %12s" % ("", "vnis", "NSIS" if theirs else "", "ratio" if theirs else "", "budget"))
    for arch, size in sizes.items():
        nsis = theirs.get(arch) if theirs else None
        limit = budget.get(arch)
        verdict = ""
        if budget_file and limit is None:
            verdict, within = "none for %s" % arch, False
        elif limit is not None:
            verdict = "%s KB  %s" % (kb(limit), "met" if size <= limit else "EXCEEDED")
            within = within and size <= limit
        print("  %-8s %7s KB %10s %7s   %s" % (arch, kb(size), kb(nsis) + " KB" if nsis else "",
                                             "%.2f" % (size / nsis) if nsis else "", verdict))
    if not within:
        print("vnsetup.exe exceeds its size budget (%s); find the cause with `make size`, and raise a budget "
              "only deliberately, saying so in the commit" % budget_file)
    return within


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    full = sub.add_parser("report", help="the breakdown of each build, then sizes, NSIS and budget")
    full.add_argument("builds", nargs="+", metavar="ARCH:BUILD")
    full.add_argument("--budget", metavar="FILE")
    full.add_argument("--nsis", action="store_true", help="compare with empty NSIS installers (needs makensis)")
    check = sub.add_parser("check", help="only the sizes against the budget")
    check.add_argument("programs", nargs="+", metavar="ARCH:EXE")
    check.add_argument("--budget", metavar="FILE", required=True)
    args = parser.parse_args()

    sizes = {}
    if args.command == "report":
        for item in args.builds:
            arch, _, build = item.partition(":")
            sizes[arch] = report(arch, build)
    else:
        for item in args.programs:
            arch, _, exe = item.partition(":")
            sizes[arch] = read_image(exe)[0]
    theirs = nsis_sizes() if args.command == "report" and args.nsis else None
    return 0 if judge(sizes, args.budget, theirs) else 1


if __name__ == "__main__":
    sys.exit(main())
