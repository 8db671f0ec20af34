#!/usr/bin/env bash
# run-scenario.sh -- runs a program under Wine on its own X display and drives it with a scenario
#
#   run-scenario.sh --prefix-root DIR --driver vndriver.exe --scenario FILE
#                   [--expect-exit N] [--expect-output REGEX]... [--shots DIR]
#                   [--exit-timeout S] [--before CMD]... [--after CMD]...
#                   [--own-copy] -- PROGRAM.exe [ARGS...]
#
# Starts Xvfb on a free display and one fresh Wine prefix, starts the program
# in the background and the driver in the foreground in that same prefix
# (they must share a wineserver to see each other's windows), and hands the
# driver the scenario line by line. Windows open on a Wine desktop that
# fills the screen. A line "screenshot NAME" is done here
# instead: the screen goes to DIR/NAME.png. So is a line "hook CHECK
# [ARGS...]": prefix-hooks.sh runs it in the prefix at that point, between
# the programs a user starts one after another. The scenario fails at the first
# command the driver answers with an error. Then the program must exit (by
# --exit-timeout, default 20 s) with the expected code, and its standard
# output must contain a line matching each --expect-output. Each --before
# command runs (bash -c) in the prefix before the program starts, each
# --after command once it has ended, before the prefix goes; both with
# WINEPREFIX and VNIS_WINE (the wine64 loader) exported, and a failing one
# fails the scenario; VNIS_RECORDS names a file that holds every record the
# driver has printed so far. For example, a stored language skips the language
# dialog of a setup:
#   --before '"$VNIS_WINE" reg add "HKCU\SOFTWARE\Kestrova\Lumivox" /v Language /d en /f'
# With --own-copy the program runs from a copy of its own in
# the scenario's work folder: a setup started as an uninstaller removes its
# executable when it ends, which must not be the file other scenarios start.
# In a driver line, {program} stands for the program's Windows path and
# {setups} for that of VNIS_SETUPS. With --driver-starts the program is not
# started here: the scenario starts it (run-watched, which watches its
# windows from its first instruction) and checks its exit code itself.
# Xvfb, the wineserver and the prefix are always ended and removed, also on
# failure.
set -u
started=$EPOCHREALTIME

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=cmake/wine-prefix.sh
source "$here/../../cmake/wine-prefix.sh"

usage() {
    echo "usage: run-scenario.sh --prefix-root DIR --driver EXE --scenario FILE [--expect-exit N]" \
         "[--expect-output REGEX]... [--shots DIR] [--exit-timeout S] [--before CMD]... [--after CMD]..." \
         "-- PROGRAM.exe [ARGS...]" >&2
    exit 2
}

root='' driver='' scenario='' expect_exit='' shots='' exit_timeout=20 own_copy='' driver_starts=''
expect_output=() before=() after=()
while [ $# -gt 0 ]; do
    case $1 in
        --prefix-root) root=$2; shift 2 ;;
        --driver) driver=$2; shift 2 ;;
        --scenario) scenario=$2; shift 2 ;;
        --expect-exit) expect_exit=$2; shift 2 ;;
        --expect-output) expect_output+=("$2"); shift 2 ;;
        --shots) shots=$2; shift 2 ;;
        --exit-timeout) exit_timeout=$2; shift 2 ;;
        --before) before+=("$2"); shift 2 ;;
        --after) after+=("$2"); shift 2 ;;
        --own-copy) own_copy=1; shift ;;
        --driver-starts) driver_starts=1; shift ;;
        --) shift; break ;;
        *) usage ;;
    esac
done
if [ -z "$root" ] || [ -z "$driver" ] || [ -z "$scenario" ] || [ $# -lt 1 ]; then usage; fi
[ -r "$scenario" ] || { echo "run-scenario: cannot read the scenario $scenario" >&2; exit 2; }
[ -n "$shots" ] && mkdir -p "$shots"

work=$(mktemp -d)
xvfb_pid='' prefix='' program_pid='' failed=0
if [ -n "$own_copy" ]; then
    mkdir "$work/program"
    cp "$1" "$work/program/" || exit 1
    set -- "$work/program/$(basename "$1")" "${@:2}"
fi

cleanup() {
    [ -n "$prefix" ] && vnis_remove_wine_prefix "$prefix"
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Seconds since the script started, to a tenth: each step is shown with it,
# so that a slow one stands out in the test's log.
elapsed() {
    local now=$EPOCHREALTIME tenths
    tenths=$(( (10#${now//[.,]/} - 10#${started//[.,]/}) / 100000 ))
    printf '%d.%d' $((tenths / 10)) $((tenths % 10))
}

step() {
    printf '> %s  [%s s]\n' "$1" "$(elapsed)"
}

fail() {
    echo "FAIL: $*"
    failed=1
}

show_file() {
    [ -s "$2" ] && { echo "--- $1"; cat "$2"; }
}

# -displayfd picks a free display and tells its number once it is ready.
screen=1024x768
Xvfb -displayfd 3 -screen 0 ${screen}x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if ! [ -s "$work/display" ]; then
    show_file "Xvfb" "$work/xvfb.log"
    echo "FAIL: Xvfb did not start"
    exit 1
fi
DISPLAY=:$(head -1 "$work/display")
export DISPLAY

prefix=$(vnis_new_wine_prefix "$root") || exit 1
export WINEPREFIX=$prefix
# A Wine desktop as large as the screen draws the window frames and
# captions that a window manager would, so screenshots show them.
printf '\n[Software\\\\Wine\\\\Explorer] 0\n"Desktop"="Default"\n\n[Software\\\\Wine\\\\Explorer\\\\Desktops] 0\n"Default"="%s"\n' \
    "$screen" >>"$prefix/user.reg"
# One wineserver for the whole scenario (cleanup ends it): Wine's own
# services then start once, and every later Wine process of the hooks and
# the program starts in half a second instead of the seconds it takes when
# a server that ended on its own must start them again. They live as long
# as the server and keep the output of the process that started them
# open, so they are started here, with nowhere to write: started by a hook
# that reads a Wine program's output through a pipe, they would hold it
# open and the hook would wait for them forever.
"$VNIS_WINESERVER" -p
"$VNIS_WINE" cmd /c exit 0 </dev/null >/dev/null 2>&1

export VNIS_WINE
export VNIS_RECORDS=$work/records
: >"$VNIS_RECORDS"
# Runs the hooks of one kind; false at the first that fails.
run_hooks() {
    local kind=$1 cmd
    shift
    for cmd in "$@"; do
        if ! bash -c "$cmd" >>"$work/hooks.log" 2>&1; then
            fail "the $kind command failed: $cmd"
            return 1
        fi
    done
}

if ! run_hooks before "${before[@]}"; then
    show_file "hooks" "$work/hooks.log"
    exit 1
fi

windows_path() {
    WINEDEBUG=-all "$VNIS_WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'
}
program_windows=$(windows_path "$1")
setups_windows=''
[ -n "${VNIS_SETUPS:-}" ] && setups_windows=$(windows_path "$VNIS_SETUPS")

if [ -z "$driver_starts" ]; then
    step "start $(basename "$1") ${*:2}"
    "$VNIS_WINE" "$@" >"$work/program.out" 2>"$work/program.err" &
    program_pid=$!
fi

coproc DRIVER { exec "$VNIS_WINE" "$driver" - 2>"$work/driver.err"; }

# Sends one command; prints the driver's records; fails on its error.
converse() {
    local line reply
    printf '%s\n' "$1" >&"${DRIVER[1]}" || { fail "the driver is gone"; return 1; }
    while true; do
        if ! IFS= read -r -t 120 -u "${DRIVER[0]}" reply; then
            fail "no answer from the driver to: $1"
            return 1
        fi
        case $reply in
            ok) return 0 ;;
            error*) fail "${reply#error?} (scenario line: $1)"; return 1 ;;
            *) echo "  $reply"; printf '%s\n' "$reply" >>"$VNIS_RECORDS" ;;
        esac
    done
}

number=0
while IFS= read -r line <&4 || [ -n "$line" ]; do
    number=$((number + 1))
    trimmed=${line#"${line%%[![:space:]]*}"}
    case $trimmed in
        ''|'#'*) continue ;;
        screenshot\ *)
            name=${trimmed#screenshot }
            if [ -n "$shots" ]; then
                import -display "$DISPLAY" -window root "$shots/$name.png" || fail "screenshot $name"
            fi
            ;;
        hook\ *)
            step "$trimmed"
            run_hooks scenario "bash '$here/prefix-hooks.sh' ${trimmed#hook }" || { echo "  at $scenario:$number"; break; }
            ;;
        *)
            trimmed=${trimmed//\{program\}/"$program_windows"}
            trimmed=${trimmed//\{setups\}/"$setups_windows"}
            step "$trimmed"
            converse "$trimmed" || { echo "  at $scenario:$number"; break; }
            ;;
    esac
done 4<"$scenario"

if [ "$failed" = 1 ] && [ -n "$shots" ]; then
    import -display "$DISPLAY" -window root "$shots/failure.png" 2>/dev/null
fi

# The program's own end: its exit code passes through wine64. After a
# failure it is likely still waiting for input, so it is not waited for long.
[ "$failed" = 1 ] && exit_timeout=2
code=''
if [ -n "$driver_starts" ]; then
    exit_timeout=0
    : >"$work/program.out"
fi
for _ in $(seq $((exit_timeout * 10))); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -n "$driver_starts" ]; then
    :
elif kill -0 "$program_pid" 2>/dev/null; then
    fail "the program did not exit within $exit_timeout s"
else
    wait "$program_pid"
    code=$?
    echo "program exit code: $code  [$(elapsed) s]"
    if [ -n "$expect_exit" ] && [ "$code" != "$expect_exit" ]; then
        fail "exit code $code, expected $expect_exit"
    fi
fi
[ "$failed" = 1 ] || run_hooks after "${after[@]}"
for pattern in "${expect_output[@]}"; do
    grep -Eq -- "$pattern" "$work/program.out" || fail "no output line matches: $pattern"
done

if [ "$failed" = 1 ]; then
    show_file "program stdout" "$work/program.out"
    show_file "program stderr" "$work/program.err"
    show_file "driver stderr" "$work/driver.err"
    show_file "hooks" "$work/hooks.log"
    exit 1
fi
echo "PASS: $(basename "$scenario")  [$(elapsed) s]"
