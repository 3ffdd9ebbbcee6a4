#!/usr/bin/env bash
# Measures what the interface costs: the CPU and wake-ups of the standalone application at rest, under a virtual
# X server with Mesa's software OpenGL (llvmpipe), in each view, OpenGL on and off, at interface
# scales 1.0 and 1.3, with no audio device and with a JACK server on its dummy driver, beside an
# empty JUCE window (quenloft_probe empty_window: what JUCE itself costs at rest); then the
# grain display while ten voices play (quenloft_probe grain_display_load, which opens the editor
# beside an audio thread of its own, since the standalone takes MIDI only from ALSA devices), with
# OpenGL kept on the software rasteriser, on (the editor then shows the software view) and off.
#
#   scripts/measure-idle-cpu.sh [--app PATH] [--probe PATH] [--seconds S] [--samples N] [--only WHAT]
#                               [--devices 'none jack'] [--opengl 'on off'] [--scales '1.0 1.3'] [--threads]
#
# Each figure is the median of N samples of S seconds (defaults 3 and 5), taken after the
# application has settled: the share of one core (100 % = one core busy) and the wake-ups a second
# (context switches, voluntary and not), all threads of the process together. --only idle or
# --only grains runs one part; --devices, --opengl and --scales take a subset of the rest
# configurations; --threads lists each thread's wake-ups of the last sample under each rest row. Builds nothing: build first (see
# README). Everything runs in a temporary HOME; every process started here is stopped on exit.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
app="$repo/build/Quenloft_artefacts/RelWithDebInfo/Standalone/Quenloft"
probe="$repo/build/quenloft_probe"
seconds=5
samples=3
only=all
settle=6
devices="none jack"
opengl_modes="on off"
scales="1.0 1.3"
by_thread=""

while [ $# -gt 0 ]; do
    case $1 in
        --app) app=$2; shift 2 ;;
        --probe) probe=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --samples) samples=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --devices) devices=$2; shift 2 ;;
        --opengl) opengl_modes=$2; shift 2 ;;
        --scales) scales=$2; shift 2 ;;
        --threads) by_thread=1; shift ;;
        *) echo "usage: $0 [--app PATH] [--probe PATH] [--seconds S] [--samples N] [--only idle|grains] [--devices 'none jack'] [--opengl 'on off'] [--scales '1.0 1.3'] [--threads]" >&2; exit 2 ;;
    esac
done

for tool in jackd jack_lsp Xvfb xwininfo /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "measure: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quenloft-cpu.XXXXXX")
jack_pid="" xvfb_pid="" app_pid=""

stop_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    stop_process "$app_pid"
    stop_process "$jack_pid"
    stop_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for() {
    local tries=$1; shift
    for _ in $(seq 1 "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# A display of our own, as the end-to-end test takes one.
display_free() { [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ]; }
x_number=$((520 + $$ % 300))
while ! display_free "$x_number"; do x_number=$((x_number + 1)); done
Xvfb ":$x_number" -screen 0 1920x1080x24 +extension GLX -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 100 xwininfo -display ":$x_number" -root || { echo "measure: the X server did not start" >&2; exit 1; }
export DISPLAY=":$x_number"

export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="quenloft-cpu-$$"

start_jack() {
    jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    wait_for 100 jack_lsp || { echo "measure: the JACK server did not start" >&2; exit 1; }
}

# CPU ticks (user + system) of a process, all its threads, or of its threads whose name is not $2.
ticks() {
    local pid=$1 skip=${2:-} total=0 t
    if [ -z "$skip" ]; then
        awk '{print $14 + $15}' "/proc/$pid/stat"
        return
    fi
    for t in /proc/"$pid"/task/*; do
        [ "$(cat "$t/comm" 2>/dev/null)" = "$skip" ] && continue
        total=$((total + $(awk '{print $14 + $15}' "$t/stat" 2>/dev/null || echo 0)))
    done
    echo "$total"
}

# Context switches (voluntary and not) of a process's threads, one "name switches" line a thread,
# or of its threads whose name is not $2. Each switch is the thread going to sleep or being put
# aside: the number of times it was woken, near enough.
switches() {
    local pid=$1 skip=${2:-} t name
    for t in /proc/"$pid"/task/*; do
        name=$(cat "$t/comm" 2>/dev/null) || continue
        [ -n "$skip" ] && [ "$name" = "$skip" ] && continue
        awk -v name="$name" -v tid="${t##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print tid "\t" name "\t" n }' "$t/status" 2>/dev/null || true
    done
}

# Median share of one core and median wake-ups a second (all threads together) over $samples
# windows of $seconds; with $3 set, each thread's wake-ups a second in the last window too.
measure() {
    local pid=$1 skip=${2:-} by_thread=${3:-} hz cpu=() wakes=() a b sa sb
    hz=$(getconf CLK_TCK)
    for _ in $(seq 1 "$samples"); do
        a=$(ticks "$pid" "$skip")
        sa=$(switches "$pid" "$skip")
        sleep "$seconds"
        kill -0 "$pid" 2>/dev/null || { echo "died | died"; return; }
        b=$(ticks "$pid" "$skip")
        sb=$(switches "$pid" "$skip")
        cpu+=("$(python3 -c "print(f'{($b - $a) * 100 / ($hz * $seconds):.1f}')")")
        wakes+=("$(python3 - "$seconds" "$sa" "$sb" "${by_thread:+$work/threads.txt}" <<'PY'
import sys
seconds = float(sys.argv[1])
def parse(text):
    table = {}
    for line in text.splitlines():
        tid, name, n = line.split("\t")
        table[tid] = (name, int(n))
    return table
before, after = parse(sys.argv[2]), parse(sys.argv[3])
# A thread that started inside the window counts from 0; one that ended is lost with its count.
rates = {}
for tid, (name, n) in after.items():
    rates[(name, tid)] = (n - before.get(tid, (name, 0))[1]) / seconds
if len(sys.argv) > 4 and sys.argv[4]:
    with open(sys.argv[4], "w") as f:
        for (name, tid), r in sorted(rates.items(), key=lambda kv: -kv[1]):
            f.write(f"{name} ({tid}): {r:.0f}\n")
print(f"{sum(rates.values()):.0f}")
PY
)")
    done
    python3 -c "import statistics, sys; v = [float(x) for x in sys.argv[1:]]; print(f'{statistics.median(v):.1f} ({min(v):.1f}-{max(v):.1f})', end='')" "${cpu[@]}"
    echo -n " | "
    python3 -c "import statistics, sys; v = [float(x) for x in sys.argv[1:]]; print(f'{statistics.median(v):.0f} ({min(v):.0f}-{max(v):.0f})')" "${wakes[@]}"
}

# The settings and state the application starts with: audio device, OpenGL, scale and view.
prepare_home() {
    local device=$1 opengl=$2 scale=$3 view=$4
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/config"
    rm -rf "$HOME"
    mkdir -p "$XDG_CONFIG_HOME/Orrin Audio/presets/Quenloft" "$HOME/Documents"
    python3 - "$XDG_CONFIG_HOME" "$device" "$opengl" "$scale" "$view" "$work/state.json" <<'PY'
import json, os, sys
config, device, opengl, scale, view, state_file = sys.argv[1:]
sys.path.insert(0, os.path.join(os.environ["QUENLOFT_REPO"], "tests", "e2e"))
import e2e_check
with open(os.path.join(config, "Orrin Audio/presets/Quenloft/globalCache.json"), "w") as f:
    json.dump({"opengl": opengl == "on", "uiScale": float(scale)}, f)
values = []
if device == "jack":
    values.append('  <VALUE name="audioSetup">\n    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>\n  </VALUE>')
if os.path.exists(state_file):
    state = json.load(open(state_file))
    state.update({"uimode": int(view), "uiscale": float(scale), "OpenGLOnOff": 1.0 if opengl == "on" else 0.0})
    blob = e2e_check.juce_encode(json.dumps(state, indent=2).encode("utf-8"))
    values.append('  <VALUE name="filterState" val="%s"/>' % blob)
with open(os.path.join(config, "Quenloft.settings"), "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n%s\n</PROPERTIES>\n' % "\n".join(values))
PY
}
export QUENLOFT_REPO="$repo"

# A state to edit: what the application saves after its first start (the init preset).
first_state() {
    rm -f "$work/state.json"
    prepare_home none off 1.0 1
    "$app" >"$work/first.log" 2>&1 &
    app_pid=$!
    sleep "$settle"
    stop_process "$app_pid"
    app_pid=""
    python3 - "$XDG_CONFIG_HOME/Quenloft.settings" "$work/state.json" <<'PY'
import json, os, sys
sys.path.insert(0, os.path.join(os.environ["QUENLOFT_REPO"], "tests", "e2e"))
import e2e_check
_, values = e2e_check.load_settings(sys.argv[1])
state = json.loads(e2e_check.juce_decode(values["filterState"]).decode("utf-8"))
json.dump(state, open(sys.argv[2], "w"))
PY
}

view_name() { case $1 in 0) echo Play ;; 1) echo Design ;; *) echo FX ;; esac; }

echo "$(nproc) cores; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Each figure: median (and range) of $samples samples of $seconds s: share of one core, and wake-ups a second."
echo

if [ "$only" = all ] || [ "$only" = idle ]; then
    [ -x "$app" ] || { echo "measure: no application at $app" >&2; exit 1; }
    first_state
    echo "| device | OpenGL | scale | view | CPU % at rest | wake-ups/s |"
    echo "|---|---|---|---|---|---|"
    # JUCE's own floor: a window with nothing in it (quenloft_probe empty_window).
    if [ -x "$probe" ]; then
        rm -f "$work/stop"
        QUENLOFT_PROBE_STOP_FILE="$work/stop" "$probe" empty_window 300 >"$work/probe.log" 2>&1 &
        app_pid=$!
        sleep "$settle"
        figure=$(measure "$app_pid" "" "$by_thread")
        touch "$work/stop"
        wait "$app_pid" || true
        app_pid=""
        echo "| (an empty JUCE window) | - | - | - | $figure |"
        [ -n "$by_thread" ] && sed 's/^/    /' "$work/threads.txt"
    fi
    for device in $devices; do
        [ "$device" = jack ] && start_jack
        for opengl in $opengl_modes; do
            for scale in $scales; do
                for view in 0 1 2; do
                    prepare_home "$device" "$opengl" "$scale" "$view"
                    "$app" >"$work/app.log" 2>&1 &
                    app_pid=$!
                    sleep "$settle"
                    figure=$(measure "$app_pid" "" "$by_thread")
                    stop_process "$app_pid"
                    app_pid=""
                    echo "| $device | $opengl | $scale | $(view_name "$view") | $figure |"
                    [ -n "$by_thread" ] && sed 's/^/    /' "$work/threads.txt"
                done
            done
        done
        [ "$device" = jack ] && { stop_process "$jack_pid"; jack_pid=""; }
    done
    echo
fi

if [ "$only" = all ] || [ "$only" = grains ]; then
    [ -x "$probe" ] || { echo "measure: no probe at $probe" >&2; exit 1; }
    echo "Ten voices playing (the probe's audio thread left out). OpenGL \"kept\": drawn with OpenGL"
    echo "although the renderer is a software rasteriser, which the editor otherwise leaves for the"
    echo "software view."
    echo
    echo "| OpenGL | scale | view | CPU % | wake-ups/s | what the probe saw |"
    echo "|---|---|---|---|---|---|"
    for opengl in kept on off; do
        for scale in 1.0 1.3; do
            for view in 1 2; do
                export HOME="$work/home"
                export XDG_CONFIG_HOME="$HOME/config"
                rm -rf "$HOME"
                mkdir -p "$XDG_CONFIG_HOME" "$HOME/Documents"
                rm -f "$work/stop"
                QUENLOFT_PROBE_STOP_FILE="$work/stop" "$probe" grain_display_load "$opengl" "$scale" "$view" 300 >"$work/probe.log" 2>&1 &
                app_pid=$!
                sleep "$settle"
                figure=$(measure "$app_pid" "probe audio")
                touch "$work/stop"
                wait "$app_pid" || true
                app_pid=""
                seen=$(grep -m1 "frames/s" "$work/probe.log" | sed 's/^[^:]*: //') || seen="-"
                echo "| $opengl | $scale | $(view_name "$view") | $figure | $seen |"
            done
        done
    done
fi
