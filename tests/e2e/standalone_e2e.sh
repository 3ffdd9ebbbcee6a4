#!/usr/bin/env bash
# End-to-end run of the standalone application, as a user's desktop would run it: a JACK server on
# its dummy driver as the audio device (so the audio callback really runs) and a virtual X server.
#
#   run 1: first start on JACK; the window shows the instrument's editor; its Bypass corner
#          shows the veil and a click removes it; a drag on the glide knob moves "pitch slide
#          amount"; Options opens the menu and the menu the audio/MIDI settings dialog; SIGTERM
#          with the dialog open still saves and quits
#   run 2: the stored position and processor state come back; the close button saves and quits
#   run 3: no display: no window, the devices and state still work; SIGINT saves and quits
#
# Usage: standalone_e2e.sh <path to the Quenloft application>
# Builds and installs nothing (scripts/install-deps.sh brings jackd2, xvfb, xdotool and
# imagemagick). Everything runs in a temporary HOME; every process started here is stopped on exit.
# QUENLOFT_E2E_KEEP=1 keeps the temporary folder (logs, screenshots, settings) for a look.
set -euo pipefail

app=${1:?usage: standalone_e2e.sh <path to the Quenloft application>}
here=$(cd "$(dirname "$0")" && pwd)
check=(/usr/bin/python3 "$here/e2e_check.py")

for tool in jackd jack_lsp Xvfb xdotool xwininfo /usr/bin/import /usr/bin/convert /usr/bin/python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "e2e: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
[ -x "$app" ] || { echo "e2e: no application at $app" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quenloft-e2e.XXXXXX")
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/config"
mkdir -p "$XDG_CONFIG_HOME" "$HOME/Documents"
settings="$XDG_CONFIG_HOME/Quenloft.settings"

jack_pid="" xvfb_pid="" app_pid=""
started=$SECONDS

stop_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    local status=$?
    # A run that failed with the application still up shows where each of its threads stood.
    if [ "$status" -ne 0 ] && [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null && command -v gdb >/dev/null; then
        echo "---- the application's threads"
        timeout 120 gdb -p "$app_pid" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E '^(Thread|#)' | head -n 200 || true
    fi
    stop_process "$app_pid"
    stop_process "$xvfb_pid"
    stop_process "$jack_pid"
    if [ "$status" -ne 0 ]; then
        for f in "$work"/*.log; do
            [ -f "$f" ] && { echo "---- $(basename "$f")"; tail -n 40 "$f"; }
        done
        [ -f "$settings" ] && { echo "---- settings"; cat "$settings"; echo; }
    fi
    if [ "${QUENLOFT_E2E_KEEP:-0}" = "1" ]; then
        echo "e2e: kept $work"
    else
        rm -rf "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'echo "e2e: line $LINENO: \"$BASH_COMMAND\" failed" >&2' ERR
trap 'exit 130' INT TERM

log() { echo "e2e [$((SECONDS - started))s]: $*"; }
fail() { echo "e2e FAILED: $*" >&2; exit 1; }

# Waits for the command to succeed: up to $1 tenths of a second, times four. The counts given
# leave room to spare on an idle machine; the factor makes each a bound against "never" on one
# many times slower (the sanitizer build of the application beside a busy machine's other work).
wait_for() {
    local tries=$(($1 * 4)); shift
    for _ in $(seq 1 "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

#------------------------------------------------------------------------------------------------
# The JACK server: a name of its own, so that nothing else on the machine talks to it, and the
# application (which reads JACK_DEFAULT_SERVER) connects to it and never to a server the user runs.
# ALSA reads an empty configuration of our own: the application looks for devices of every type as
# it starts, and must not open the user's sound card, "default" device or MIDI sequencer.
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="quenloft-e2e-$$"
: >"$work/alsa.conf"
export ALSA_CONFIG_PATH="$work/alsa.conf"
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
wait_for 100 jack_lsp || fail "the JACK server did not start"
log "JACK server $JACK_DEFAULT_SERVER running (dummy driver, 48 kHz, 256 frames)"

# A display number of our own, well away from :0 (where JUCE 7 goes when DISPLAY is unset) and
# from xvfb-run's :99 and up. The lock file tells whether a number is taken; Xvfb refuses a taken
# one, so a race with another server only costs a retry.
display_free() { [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ]; }
x_number=$((200 + $$ % 300))
for _ in $(seq 1 20); do
    while ! display_free "$x_number"; do x_number=$((x_number + 1)); done
    Xvfb ":$x_number" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 50 test -e "/tmp/.X11-unix/X$x_number" && kill -0 "$xvfb_pid" 2>/dev/null && break
    stop_process "$xvfb_pid"
    xvfb_pid=""
    x_number=$((x_number + 1))
done
[ -n "$xvfb_pid" ] || fail "the X server did not start"
x_display=":$x_number"
wait_for 50 xwininfo -display "$x_display" -root || fail "the X server does not answer"
log "X server on $x_display"

# A settings file that names JACK as the audio device: what the settings dialog stores.
cat >"$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>
  </VALUE>
</PROPERTIES>
XML

# The interface's OpenGL switch off, as for any run on a machine without a GPU; the processor
# reads it from the presets root once it keeps its interface switches.
mkdir -p "$XDG_CONFIG_HOME/Orrin Audio/presets/Quenloft"
echo '{"opengl": false}' >"$XDG_CONFIG_HOME/Orrin Audio/presets/Quenloft/globalCache.json"

start_app() {
    DISPLAY="$2" "$app" >"$work/$1.log" 2>&1 &
    app_pid=$!
}

# Waits for the application to end by itself, then checks that it ended cleanly.
expect_exit() {
    local what=$1 status=0
    wait_for 150 app_gone || fail "$what: still running 15 s later"
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "$what: exit status $status"
}

main_window() {
    local ids id
    ids=$(DISPLAY=$x_display xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null) || true
    for id in $ids; do
        [ -z "$(DISPLAY=$x_display xdotool getwindowname "$id" 2>/dev/null)" ] && { echo "$id"; return 0; }
    done
    return 0
}

window_named() {
    local ids
    ids=$(DISPLAY=$x_display xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null) || true
    echo "${ids%%$'\n'*}"
}

app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
has_main_window() { [ -n "$(main_window)" ]; }
has_window_named() { [ -n "$(window_named "$1")" ]; }

# Sets geo_x, geo_y, geo_w, geo_h from the window's place on the screen.
geometry() {
    local info
    info=$(DISPLAY=$x_display xwininfo -id "$1")
    geo_x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    geo_y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    geo_w=$(awk '/Width:/ {print $2}' <<<"$info")
    geo_h=$(awk '/Height:/ {print $2}' <<<"$info")
}

# Screenshot of a screen area as a binary PPM: screenshot NAME X Y W H
screenshot() {
    DISPLAY=$x_display /usr/bin/import -window root "$work/$1.png"
    /usr/bin/convert "$work/$1.png" -crop "$4x$5+$2+$3" +repage "ppm:$work/$1.ppm"
}

# A click at X Y: move, settle, press, hold for the given seconds, release. JUCE's menus read the
# button state by polling: an item is chosen by a release seen over it, and a release seen outside
# a menu more than 250 ms after it opened closes it again. So the press that opens a menu is
# released at once, and the press on an item is held long enough to be seen.
click_at() {
    DISPLAY=$x_display xdotool mousemove "$1" "$2"
    sleep 0.3
    DISPLAY=$x_display xdotool mousedown 1
    sleep "${3:-0.15}"
    DISPLAY=$x_display xdotool mouseup 1
}

# Which window the pointer is over, and the application's windows: for a click that went nowhere.
pointer_window() {
    local under
    under=$(DISPLAY=$x_display xdotool getmouselocation 2>/dev/null | sed 's/.*window://') || true
    echo "pointer over window ${under:-?}; the application's windows: $(DISPLAY=$x_display xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | tr '\n' ' ')"
}

jack_connected() {
    jack_lsp -c | awk '/^Quenloft:out_1$/ {f=1; next} /^[^ \t]/ {f=0} f && /system:playback_1/ {ok=1} END {exit !ok}'
}

#------------------------------------------------------------------------------------------------
log "run 1: first start"
start_app run1 "$x_display"
wait_for 200 has_main_window || true
win=$(main_window)
[ -n "$win" ] || fail "run 1: no window appeared"
geometry "$win"
log "window $win at $geo_x,$geo_y, ${geo_w}x$geo_h"

wait_for 100 jack_connected || fail "run 1: the application's outputs are not connected to JACK's playback ports"
log "audio: Quenloft:out_1/out_2 run on JACK's playback ports"

# The first paint may still be on its way on a busy machine.
drawn() { screenshot run1 "$geo_x" "$geo_y" "$geo_w" "$geo_h" && "${check[@]}" image-drawn "$work/run1.ppm"; }
wait_for 10 drawn || { sleep 1; drawn; } || fail "run 1: the window looks blank"

# The editor sits in the window's frame below its title bar; its points are given in its own
# pixels at the scale it starts with (1.0: 1045 x 710).
editor_x=$((geo_x + (geo_w - 1045) / 2))
editor_y=$((geo_y + geo_h - 710 - (geo_w - 1045) / 2))
colour_at() { "${check[@]}" colour-at "$work/$1.ppm" "$2" "$3"; }
near() { # near RRGGBB RRGGBB: every channel within 3
    local a=$1 b=$2 i
    for i in 0 2 4; do
        local d=$(( 16#${a:$i:2} - 16#${b:$i:2} ))
        [ "${d#-}" -le 3 ] || return 1
    done
}
editor_shot() { screenshot "$1" "$editor_x" "$editor_y" 1045 710; }

# The instrument's editor: the bottom strip's frame in the dark theme's colour 37.
editor_shot run1-editor
for point in "500 675" "1 690" "500 709"; do
    c=$(colour_at run1-editor $point)
    near "$c" 18181b || fail "run 1: the strip frame at ($point) is $c, not colour 37 (18181b)"
done
panel=$(colour_at run1-editor 20 500)
log "the editor's strip frame is in colour 37; the panel at (20, 500) is $panel"

# The invisible Bypass corner switches the instrument off behind the dark veil; a click anywhere
# on the veil switches it on again.
click_at "$((editor_x + 70))" "$((editor_y + 12))"
veiled() { editor_shot run1-veil && [ "$(colour_at run1-veil 20 500)" != "$panel" ] && near "$(colour_at run1-veil 20 500)" 050505; }
# A loaded machine (the sanitizer build beside other tests, every core busy) can take seconds to
# repaint the editor. A click that OpenGL's calls pulled into the X queue in the first seconds is
# taken at the editor's next tick; should one still go nowhere, a user clicks again, and the log
# says where the pointer was.
if ! wait_for 150 veiled; then
    log "no veil after the first click on the Bypass corner ($(pointer_window)): clicking again"
    click_at "$((editor_x + 70))" "$((editor_y + 12))"
    wait_for 250 veiled || fail "run 1: the Bypass corner did not show the veil (panel $(colour_at run1-veil 20 500))"
fi
log "Bypass corner: the veil is shown"
click_at "$((editor_x + 600))" "$((editor_y + 250))"
unveiled() { editor_shot run1-unveiled && [ "$(colour_at run1-unveiled 20 500)" = "$panel" ]; }
wait_for 400 unveiled || fail "run 1: a click on the veil did not remove it (panel $(colour_at run1-unveiled 20 500))"
log "a click on the veil removed it"

# A drag upward on the glide knob (876, 675, 24, 35) raises "pitch slide amount".
DISPLAY=$x_display xdotool mousemove "$((editor_x + 888))" "$((editor_y + 692))"
sleep 0.3
DISPLAY=$x_display xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    DISPLAY=$x_display xdotool mousemove "$((editor_x + 888))" "$((editor_y + 692 - step * 10))"
    sleep 0.05
done
DISPLAY=$x_display xdotool mouseup 1
sleep 0.3
log "dragged the glide knob 80 px up"

screenshot run1-title "$((geo_x + geo_w - 60))" "$geo_y" 60 30
"${check[@]}" white-centre "$work/run1-title.ppm" >/dev/null || fail "run 1: no close cross in the title bar"
screenshot run1-options "$((geo_x + 8))" "$((geo_y + 6))" 60 18
"${check[@]}" white-centre "$work/run1-options.ppm" >/dev/null || fail "run 1: no Options button at (8, 6)"

# The Options button acts on the press; the menu's only item opens the dialog.
click_at "$((geo_x + 30))" "$((geo_y + 14))" 0
wait_for 100 has_window_named '^menu$' || true
menu=$(window_named '^menu$')
[ -n "$menu" ] || fail "run 1: the Options button opened no menu"
# The menu opens below the button; on a busy machine its window may be mapped before it is moved
# there, so its place is read once it stays put.
options_bottom=$((geo_y + 22))
menu_settled() {
    geometry "$menu"
    local first="$geo_x,$geo_y"
    sleep 0.1
    geometry "$menu"
    [ "$first" = "$geo_x,$geo_y" ] && [ "$geo_y" -ge "$options_bottom" ]
}
wait_for 50 menu_settled || fail "run 1: the Options menu did not open below its button"
log "Options menu open below the button: ${geo_w}x$geo_h"
click_at "$((geo_x + geo_w / 2))" "$((geo_y + geo_h / 2))" 0.4
wait_for 100 has_window_named '^Audio/MIDI Settings\.\.\.$' || true
if ! has_window_named '^Audio/MIDI Settings\.\.\.$' && has_window_named '^menu$'; then
    # A press that came before the menu took the pointer: the menu is still open, choose again.
    geometry "$menu"
    click_at "$((geo_x + geo_w / 2))" "$((geo_y + geo_h / 2))" 0.4
    wait_for 100 has_window_named '^Audio/MIDI Settings\.\.\.$' || true
fi
dialog=$(window_named '^Audio/MIDI Settings\.\.\.$')
[ -n "$dialog" ] || fail "run 1: the menu item opened no settings dialog"
geometry "$dialog"
screenshot run1-dialog "$geo_x" "$geo_y" "$geo_w" "$geo_h"
"${check[@]}" image-drawn "$work/run1-dialog.ppm" >/dev/null || fail "run 1: the settings dialog looks blank"
log "settings dialog open: ${geo_w}x$geo_h"

geometry "$win"
win_x=$geo_x win_y=$geo_y
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "run 1: the application died"

# A quit request with the dialog open: the dialog is dismissed, the state saved, then it quits.
kill -TERM "$app_pid"
expect_exit "run 1 (SIGTERM with the settings dialog open)"
log "run 1 ended on SIGTERM"

"${check[@]}" settings "$settings" audioSetup filterState shouldMuteInput windowX windowY \
    || fail "run 1: the settings file does not hold exactly the five keys"
audio_setup=$("${check[@]}" value "$settings" audioSetup)
[[ "$audio_setup" == *'deviceType="JACK"'* ]] || fail "run 1: audioSetup does not name JACK"
[ "$("${check[@]}" value "$settings" windowX)" = "$win_x" ] || fail "run 1: windowX is not the window's left edge"
[ "$("${check[@]}" value "$settings" windowY)" = "$win_y" ] || fail "run 1: windowY is not the window's top edge"
state1=$("${check[@]}" state "$settings") || fail "run 1: filterState does not decode"
log "filterState: $state1 (bytes, preset name)"
[ -f "$XDG_CONFIG_HOME/Orrin Audio/presets/Quenloft/factory/init.orrin" ] || fail "run 1: the factory pack was not installed"
[ "${state1#* }" = "init" ] || fail "run 1: the instrument did not start on the init preset"
glide=$("${check[@]}" state-value "$settings" "pitch slide amount") || fail "run 1: no \"pitch slide amount\" in the state"
python3 -c "import sys; sys.exit(0 if float('$glide') > 0.05 else 1)" || fail "run 1: the glide drag left \"pitch slide amount\" at $glide"
log "the glide drag set \"pitch slide amount\" to $glide"


#------------------------------------------------------------------------------------------------
log "run 2: position and state come back"
"${check[@]}" set "$settings" windowX 100
"${check[@]}" set "$settings" windowY 120
expected_state=$state1
if [ "${state1%% *}" != "0" ]; then
    "${check[@]}" mark-state "$settings" "e2e restore check"
    expected_state=$("${check[@]}" state "$settings")
fi
stored=$("${check[@]}" value "$settings" filterState)

start_app run2 "$x_display"
wait_for 200 has_main_window || true
win=$(main_window)
[ -n "$win" ] || fail "run 2: no window appeared"
geometry "$win"
[ "$geo_x,$geo_y" = "100,120" ] || fail "run 2: window at $geo_x,$geo_y instead of the stored 100,120"
wait_for 100 jack_connected || fail "run 2: not connected to JACK"
sleep 2

screenshot run2-title "$((geo_x + geo_w - 60))" "$geo_y" 60 30
read -r cx cy < <("${check[@]}" white-centre "$work/run2-title.ppm") || fail "run 2: no close cross"
click_at "$((geo_x + geo_w - 60 + cx))" "$((geo_y + cy))"
# As at the Bypass corner: should the click go nowhere, a user clicks again.
if ! wait_for 150 app_gone; then
    log "still running after the click on the close button ($(pointer_window)): clicking again"
    click_at "$((geo_x + geo_w - 60 + cx))" "$((geo_y + cy))"
fi
expect_exit "run 2 (close button)"
log "run 2 ended on the close button"

[ "$("${check[@]}" state "$settings")" = "$expected_state" ] || fail "run 2: the restored state was not saved back"
if [ "${state1%% *}" = "0" ]; then
    [ "$("${check[@]}" value "$settings" filterState)" = "$stored" ] || fail "run 2: filterState changed"
    log "the processor keeps no state yet: filterState came back unchanged"
else
    log "the state restored at start was saved back: $expected_state"
fi
[ "$("${check[@]}" value "$settings" windowX),$("${check[@]}" value "$settings" windowY)" = "100,120" ] \
    || fail "run 2: the position was not stored"

#------------------------------------------------------------------------------------------------
log "run 3: no display"
# JUCE 7 opens :0 when DISPLAY is unset, which may be somebody's desktop: name a display that has
# no server instead, which is what an unset DISPLAY means on a machine without X.
dead=$((x_number + 1))
while ! display_free "$dead"; do dead=$((dead + 1)); done
"${check[@]}" set "$settings" filterState "garbage"
"${check[@]}" unset "$settings" windowX
"${check[@]}" unset "$settings" windowY
start_app run3 ":$dead"
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "run 3: the application did not keep running without a display"
wait_for 100 jack_connected || fail "run 3: not connected to JACK"
kill -INT "$app_pid"
expect_exit "run 3 (SIGINT)"
"${check[@]}" state "$settings" >/dev/null || fail "run 3: SIGINT did not save a valid filterState"
"${check[@]}" settings "$settings" audioSetup filterState shouldMuteInput \
    || fail "run 3: without a window the settings must hold no window position"
log "run 3 ended on SIGINT with the state saved and no window"

log "passed"
