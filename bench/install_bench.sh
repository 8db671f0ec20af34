#!/usr/bin/env bash
# install_bench.sh -- our setup against an NSIS installer: the same generated payloads installed silently under Wine.
#
#   install_bench.sh NATIVE_BUILD WIN64_BUILD
#
# Needs vnpack and inflate_bench from NATIVE_BUILD, vnsetup.exe,
# bench_launch.exe, bench_app.exe and inflate_bench.exe from WIN64_BUILD.
# Before packaging (a), races the setup's deflate decoder against zlib's on
# its members (inflate_bench; fails above 1.25 times zlib's time). Installs
# nsis when missing. BENCH_RUNS (default 3) runs of each measurement; the
# table shows medians. Prints the table, then exits 1 when a target is missed.
# Payloads, setups and results (results.tsv) stay in WIN64_BUILD/bench/install.
set -u

here=$(dirname "$(realpath "$0")")
repo=$(dirname "$here")
if [ $# -ne 2 ]; then
    echo "usage: install_bench.sh NATIVE_BUILD WIN64_BUILD" >&2
    exit 2
fi
native=$(realpath -m "$1") win64=$(realpath -m "$2")
runs=${BENCH_RUNS:-3}

# Windows windows need an X display; NSIS runs on the same one for fairness.
if [ -z "${VNIS_BENCH_DISPLAY:-}" ]; then
    VNIS_BENCH_DISPLAY=1 exec "$repo/tests/gui/with-display.sh" "$0" "$@"
fi

"$repo/scripts/install-deps.sh" nsis || exit 1

vnpack=$native/tools/vnpack/vnpack
stub64=$win64/app/vnsetup.exe
launch=$win64/bench/bench_launch.exe
app=$win64/bench/bench_app.exe
check=$win64/bench/payload_check.exe
for f in "$vnpack" "$stub64" "$launch" "$app" "$check" "$native/bench/inflate_bench" "$win64/bench/inflate_bench.exe"; do
    if [ ! -f "$f" ]; then
        echo "install_bench: $f is missing; build it first (make native win64)" >&2
        exit 1
    fi
done

work=$win64/bench/install
mkdir -p "$work"
results=$work/results.tsv
: >"$results"
source "$repo/cmake/wine-prefix.sh"

record() { printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$results"; }
now_ms() { date +%s%3N; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Payloads: name, file count, smallest and largest file, files per folder.
# BENCH_QUICK=1 makes each a tenth as large, to try the bench itself.
payloads=(
    "a 200 256000 768000 50"
    "b 20000 1024 4096 200"
    "b2 2000 1024 4096 200"
)
[ -n "${BENCH_QUICK:-}" ] && payloads=("a 20 256000 768000 5" "b 2000 1024 4096 20" "b2 200 1024 4096 20")

package() {  # package PAYLOAD_DIR NAME: builds both installers RUNS times, keeps the last
    local dir=$1 name=$2 i start
    for ((i = 0; i < runs; i++)); do
        start=$(now_ms)
        if ! SOURCE_DATE_EPOCH=1767225600 "$vnpack" build "$dir/project" -o "$dir/vnis-bench.exe" --arch x64 \
                --stub "$stub64" 2>"$dir/vnpack.log"; then
            cat "$dir/vnpack.log" >&2
            echo "install_bench: vnpack build failed for payload $name" >&2
            exit 1
        fi
        record "$name" vnis pack_ms $(($(now_ms) - start))
        start=$(now_ms)
        if ! (cd "$dir/nsis" && makensis -V1 setup.nsi >"$dir/makensis.log" 2>&1); then
            cat "$dir/makensis.log" >&2
            echo "install_bench: makensis failed for payload $name" >&2
            exit 1
        fi
        record "$name" nsis pack_ms $(($(now_ms) - start))
    done
    record "$name" vnis size "$(stat -c %s "$dir/vnis-bench.exe")"
    # The setup's whole-payload check alone, under Wine as the installation.
    local prefix line field
    prefix=$(vnis_new_wine_prefix "$work/wine") || exit 1
    line=$(WINEPREFIX=$prefix "$VNIS_WINE" "$check" "$(windows_path "$dir/vnis-bench.exe")" 2>"$work/check.log" |
        tr -d '\r')
    vnis_remove_wine_prefix "$prefix"
    case $line in
        crc_ms=*) for field in $line; do record "$name" vnis "${field%%=*}" "${field#*=}"; done ;;
        *) cat "$work/check.log" >&2; echo "install_bench: the payload check failed on $name" >&2; exit 1 ;;
    esac
    record "$name" nsis size "$(stat -c %s "$dir/nsis/nsis-bench.exe")"
}

# race_inflaters FOLDER: the setup's deflate decoder against zlib's on the
# members of a payload, natively and under Wine (inflate_bench).
inflate_missed=0
race_inflaters() {
    local prefix
    "$native/bench/inflate_bench" "$1" 7 || inflate_missed=1
    prefix=$(vnis_new_wine_prefix "$work/wine") || exit 1
    echo "under Wine (x86_64, mingw's zlib):"
    WINEPREFIX=$prefix "$VNIS_WINE" "$win64/bench/inflate_bench.exe" "$(windows_path "$1")" 7 2>/dev/null |
        tr -d '\r'
    [ "${PIPESTATUS[0]}" = 0 ] || inflate_missed=1
    vnis_remove_wine_prefix "$prefix"
}

# install TOOL PAYLOAD_DIR NAME SETUP ARGS...: one silent installation in a
# fresh prefix, timed and sampled by the launcher, then checked file by file.
install() {
    local tool=$1 dir=$2 name=$3 setup=$4
    shift 4
    local prefix line target
    prefix=$(vnis_new_wine_prefix "$work/wine") || exit 1
    # Xvfb runs no window manager, so Wine would wait 2 s for one to withdraw
    # each managed window it hides (the update dialog's end): keep Wine's
    # windows unmanaged.
    printf '\n[Software\\\\Wine\\\\X11 Driver] 1767225600\n"Managed"="N"\n' >>"$prefix/user.reg"
    # Wine starts its desktop and services with the first window of a prefix;
    # let that happen before the clock runs, as on a booted Windows.
    local idle
    idle=$(WINEPREFIX=$prefix "$VNIS_WINE" "$launch" "$(windows_path "$app")" warm 2>/dev/null | tr -d '\r')
    idle=${idle#*peak_ws_kb=}
    record "$name" idle peak_ws_kb "${idle%% *}"
    # The previous run's 100 MB may still be on its way to the disk; flushed
    # now, its writeback does not compete with the run being timed.
    sync
    sleep 1
    # An installer that waits for an answer (a message box) is ended; the
    # run then counts as failed.
    line=$(WINEPREFIX=$prefix timeout 900 "$VNIS_WINE" "$launch" "$(windows_path "$setup")" "$@" \
        2>"$work/launch.log" | tr -d '\r')
    target=$(echo "$prefix"/drive_c/users/*/AppData/Roaming/VnisBenchVendor/VnisBench)
    local missing
    missing=$(diff -rq "$dir/project/files" "$target" 2>&1 | grep -cv "^Only in $target: \(Uninst.exe\|uninst.dat\)\$")
    vnis_remove_wine_prefix "$prefix"
    case $line in
        elapsed_ms=*) ;;
        *)
            cat "$work/launch.log" >&2
            echo "install_bench: $tool did not finish on payload $name" >&2
            record "$name" "$tool" files_wrong 1
            return
            ;;
    esac
    # A run that reports a failure does not count, whatever it left: a silent
    # installer's exit code is all a deployment tool sees.
    local code=${line#*exit=}
    code=${code%% *}
    if [ "$code" != 0 ]; then
        echo "install_bench: $tool ended with $code on payload $name" >&2
        record "$name" "$tool" files_wrong 1
        return
    fi
    local key value
    for field in $line; do
        key=${field%%=*} value=${field#*=}
        record "$name" "$tool" "$key" "$value"
    done
    record "$name" "$tool" files_wrong "$missing"
}

for payload in "${payloads[@]}"; do
    read -r name count min max per_folder <<<"$payload"
    dir=$work/$name
    python3 "$here/make_payload.py" "$dir" --files "$count" --min-size "$min" --max-size "$max" \
        --per-folder "$per_folder" --app "$app" || exit 1
    record "$name" payload files "$(find "$dir/project/files" -type f | wc -l)"
    record "$name" payload bytes "$(find "$dir/project/files" -type f -printf "%s\n" | awk "{s += \$1} END {print s}")"
    [ "$name" = a ] && race_inflaters "$dir/project/files"
    package "$dir" "$name"
    for ((i = 0; i < runs; i++)); do
        install vnis "$dir" "$name" "$dir/vnis-bench.exe" /quiet
        install nsis "$dir" "$name" "$dir/nsis/nsis-bench.exe" /S
    done
    echo "payload $name measured"
done

python3 "$here/install_report.py" "$results" "$runs" || exit 1
exit $inflate_missed
