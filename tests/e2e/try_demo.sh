#!/bin/sh
# scripts/try.sh as a person uses it, on an X server of its own: the first
# start brings up the demo server and a client, which signs in with the
# printed phone and code and lists the demo chats; `--second` adds a client
# that signs in as the second account, and a message typed in the first
# window shows in the second. The first window then calls the second, which
# accepts, and each side's microphone tone reaches the other's speaker, on
# a sound server of the script's own. The second client is a named one:
# stopped and started again, it comes back signed in. A repeated first
# start, a start without a display and a second start of a running named
# client are refused; Ctrl-C to both starters leaves no process and no
# folder behind. Each step waits for the server's or the program's
# line and for the screen to settle, then takes a screenshot.
#
#   tests/e2e/try_demo.sh <build folder>
#
# The build folder must hold brivola-testserver and brivola-e2e; try.sh is
# pointed at it (BRIVOLA_TRY_BUILD) and builds nothing. Screenshots and the
# logs go to $BRIVOLA_TEST_ARTIFACTS/try/ (default: <build>/test-artifacts).
set -eu

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:?usage: try_demo.sh <build folder>}" && pwd)"
ARTIFACTS="${BRIVOLA_TEST_ARTIFACTS:-$BUILD/test-artifacts}/try"
WAIT_SECONDS=30
START_SECONDS=$(date +%s)

WORK="$(mktemp -d)"
TRY_DIR="$WORK/runtime/brivola-try"
SERVER_LOG="$TRY_DIR/server/server.log"
XVFB_PID=""; WM_PID=""; FIRST_PID=""; SECOND_PID=""; PULSE_PID=""
stop_all() {
  for pid in $SECOND_PID $FIRST_PID $PULSE_PID $WM_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $SECOND_PID $FIRST_PID $PULSE_PID $WM_PID $XVFB_PID; do
    wait "$pid" 2>/dev/null || true
  done
  cp "$WORK"/*.out "$ARTIFACTS/" 2>/dev/null || true
  rm -rf "$WORK"
}
trap stop_all EXIT
trap 'exit 1' INT TERM

fail() {
  echo "try_demo: FAILED: $*" >&2
  echo "--- server (last lines)" >&2; tail -n 30 "$SERVER_LOG" >&2 2>/dev/null || true
  for out in "$WORK"/*.out; do
    echo "--- $out" >&2; tail -n 10 "$out" >&2 || true
  done
  exit 1
}

E2E_NAME=try_demo
# shellcheck source=tests/e2e/e2elib.sh
. "$ROOT/tests/e2e/e2elib.sh"

# The server's lines after line $MARK.
server_said() { tail -n "+$((MARK + 1))" "$SERVER_LOG" | grep -qF -- "$1"; }
server_said_matching() { tail -n "+$((MARK + 1))" "$SERVER_LOG" | grep -qE -- "$1"; }
mark() { MARK=$(wc -l <"$SERVER_LOG"); }
gone() { ! kill -0 "$1" 2>/dev/null; }

# A visible window of the client with that pid other than its main window $2.
call_window() {
  xdotool search --all --onlyvisible --pid "$1" --name '^Brivola$' | grep -vx -- "$2" | head -n 1 |
    grep .
}
# No stream records from a microphone.
no_capture() { [ -z "$(pactl list short source-outputs)" ]; }

# hears <sink> <wanted Hz> <other Hz>: within WAIT_SECONDS, two seconds in
# a row at the sink's monitor hold the wanted tone, well above the other one,
# in every 100 ms: a call whose sound comes through in slices fails.
hears() {
  python3 - "$1" "$2" "$3" "$WAIT_SECONDS" <<'EOF'
import array, math, subprocess, sys, time

sink, wanted, other, seconds = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
rate = 48000


def power(samples, frequency):
    # Goertzel, normalised by the number of samples.
    coeff = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x / 32768.0 + coeff * s1 - s2, s1
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (len(samples) * len(samples))


record = subprocess.Popen(["parec", "--raw", "--format=s16le", "--rate=%d" % rate, "--channels=1",
                           "--latency-msec=20", "--device=%s.monitor" % sink],
                          stdout=subprocess.PIPE)
deadline = time.monotonic() + seconds
window = rate // 10 * 2  # 100 ms
needed = 20
levels = (0.0, 0.0)
run = longest = 0
while run < needed and time.monotonic() < deadline:
    data = record.stdout.read(window)
    if len(data) < window:
        break
    samples = array.array("h", data)
    levels = (power(samples, wanted), power(samples, other))
    run = run + 1 if levels[0] > 1e-5 and levels[0] > 10 * levels[1] else 0
    longest = max(longest, run)
record.kill()
record.wait()
print("%s: %g Hz at %.3g, %g Hz at %.3g, longest run %d ms" %
      (sink, wanted, levels[0], other, levels[1], longest * 100), file=sys.stderr)
sys.exit(0 if run >= needed else 1)
EOF
}

# The pid of the client try.sh started last, other than $1.
new_client() {
  for file in "$TRY_DIR"/clients/*.pid; do
    [ -s "$file" ] || continue
    pid="$(cat "$file")"
    [ "$pid" = "${1:-}" ] || { echo "$pid"; return 0; }
  done
  return 1
}

# Signs in the client with that pid by the keyboard: the QR-code page, the
# phone page, the code, the first community; then its chats page lists the
# conversations.
sign_in() {
  pid="$1"; name="$2"; phone="$3"; code="$4"
  file="$(grep -lx -- "$pid" "$TRY_DIR"/clients/*.pid | head -n 1)"
  log="${file%.pid}/home/.local/share/Brivola/data/Brivola.log"
  wait_for "the $name window" xdotool search --all --onlyvisible --pid "$pid" --name '^Brivola$'
  wait_for "the $name QR-code request" server_said "request TLPRequestAuthentication"
  window="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Brivola$' | head -n 1)"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  shot "$name-1-qrcode"
  xdotool key Return
  shot "$name-2-phone"
  xdotool type --delay 50 "49"
  xdotool type --delay 50 "${phone#+49}"
  xdotool key Return
  wait_for "the $name phone check" server_said "request TLPCheckPhone \"$phone\""
  wait_for "the $name code request" server_said "request TLPSendCode \"$phone\""
  shot "$name-3-code"
  xdotool type --delay 50 "$code"
  wait_for "the $name authorization" server_said "request TLPAuthorizeAccount \"$phone\""
  # A member of more than one community: the community page, whose first
  # tile is community 3.
  wait_for "the $name community page" server_said "request TLPGetPublicOrganizations"
  shot "$name-4-communities"
  xdotool mousemove --window "$window" 376 374 click 1
  wait_for "the $name community" grep -qF "context activated, organizationId = 3" "$log"
  wait_for "the $name conversations" server_said "[organization 3] TLPGetConversations"
  shot "$name-4-chats"
  cp "$log" "$ARTIFACTS/$name-Brivola.log"
}

for tool in pulseaudio pactl parec python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing"
done
mkdir -p "$ARTIFACTS" "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home"
export XDG_RUNTIME_DIR="$WORK/runtime"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
export BRIVOLA_TRY_BUILD="$BUILD"
# The program as shipped: the platform's own window system and OpenGL.
unset QT_QPA_PLATFORM QT_XCB_GL_INTEGRATION QT_QPA_OFFSCREEN_NO_GLX

# Its own X server with a window manager.
start_display 140

# Its own sound server, which both clients use from their start: each has
# a null sink as its speaker and, as its microphone, the monitor of a null
# sink that a sine tone plays into, 440 Hz for the first and 660 Hz for the
# second, chosen by PULSE_SINK and PULSE_SOURCE when it starts. The monitor
# hands out its sound in small blocks, as a microphone does (a sine source
# hands it out two seconds at a time, and a call then carries slices of it).
PULSE_DIR="$WORK/pulse"
mkdir -p "$PULSE_DIR/home" "$PULSE_DIR/runtime" "$PULSE_DIR/state"
chmod 700 "$PULSE_DIR/runtime"
cat >"$PULSE_DIR/demo.pa" <<EOF
load-module module-native-protocol-unix socket=$PULSE_DIR/runtime/native auth-anonymous=1
load-module module-null-sink sink_name=speaker_first rate=48000 channels=2
load-module module-null-sink sink_name=speaker_second rate=48000 channels=2
load-module module-null-sink sink_name=mic_first rate=48000 channels=1
load-module module-null-sink sink_name=mic_second rate=48000 channels=1
load-module module-sine sink=mic_first frequency=440
load-module module-sine sink=mic_second frequency=660
EOF
# No session bus: it would share the display's.
env -u DISPLAY HOME="$PULSE_DIR/home" PULSE_RUNTIME_PATH="$PULSE_DIR/runtime" \
  PULSE_STATE_PATH="$PULSE_DIR/state" DBUS_SESSION_BUS_ADDRESS="unix:path=$PULSE_DIR/no-bus" \
  pulseaudio -n -F "$PULSE_DIR/demo.pa" --daemonize=no --exit-idle-time=-1 --realtime=no \
  --high-priority=no --log-target=stderr >"$WORK/pulseaudio.out" 2>&1 &
PULSE_PID=$!
export PULSE_SERVER="unix:$PULSE_DIR/runtime/native" ALSOFT_DRIVERS=pulse
unset PULSE_SINK PULSE_SOURCE
wait_for "the sound server" pactl info

# Every temporary file of the starters and what they start goes in here, to
# be looked at when they have ended.
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"

# 1. The first start: the server and the first client. Started by a shell
# without job control, SIGINT would be ignored: it is given back, as a
# terminal's Ctrl-C finds it.
env --default-signal=INT PULSE_SINK=speaker_first PULSE_SOURCE=mic_first.monitor "$ROOT/scripts/try.sh" \
  >"$WORK/first.out" 2>&1 &
FIRST_PID=$!
wait_for "the server" test -s "$TRY_DIR/server/server.env"
MARK=0
wait_for "the first client" new_client
FIRST_CLIENT="$(new_client)"
# shellcheck disable=SC1091
. "$TRY_DIR/server/server.env"
SERVER_PID="$TRY_SERVER_PID"
grep -qF "phone $TRY_PHONE" "$WORK/first.out" || fail "try.sh did not print the phone"
grep -qF "code  $TRY_CODE" "$WORK/first.out" || fail "try.sh did not print the code"
sign_in "$FIRST_CLIENT" first "$TRY_PHONE" "$TRY_CODE"
FIRST_WINDOW="$window"

# The one-to-one chat, the group and the anonymous group (the first, second
# and fourth rows of the list) open read-only: each loads its history, and
# no answer breaks the session.
first_log="$(grep -lx -- "$FIRST_CLIENT" "$TRY_DIR"/clients/*.pid | head -n 1)"
first_log="${first_log%.pid}/home/.local/share/Brivola/data/Brivola.log"
for row in 1:85:one-to-one 2:150:group 4:280:anonymous; do
  y="$(echo "$row" | cut -d: -f2)"; chat_kind="$(echo "$row" | cut -d: -f3)"
  mark
  xdotool mousemove --window "$window" 200 "$y" click 1
  wait_for "the $chat_kind history" server_said "TLPGetHistory"
  shot "first-5-$(echo "$row" | cut -d: -f1)-$chat_kind"
done
! grep -qF "stream error" "$first_log" || fail "an answer broke the session: $(grep -F CRITICAL "$first_log" | tail -n 1)"

# 2. A second first start is refused while the first runs.
status=0
"$ROOT/scripts/try.sh" >"$WORK/again.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a second start ended with $status"
grep -qF "already running" "$WORK/again.out" || fail "a second start did not say why"
# So is a start without a display.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$ROOT/scripts/try.sh" --second >"$WORK/nodisplay.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a start without a display ended with $status"
grep -qF "no display" "$WORK/nodisplay.out" || fail "a start without a display did not say why"

# Starts the second account's window on its named folders, its output in
# the file given, and waits for its program.
start_second() {
  mark
  env --default-signal=INT PULSE_SINK=speaker_second PULSE_SOURCE=mic_second.monitor \
    BRIVOLA_TRY_PROFILE=second "$ROOT/scripts/try.sh" --second >"$WORK/$1" 2>&1 &
  SECOND_PID=$!
  wait_for "$2" new_client "$FIRST_CLIENT"
  SECOND_CLIENT="$(new_client "$FIRST_CLIENT")"
}

# 3. --second: a client of its own, signed in as the second account, with
# named folders.
start_second second.out "the second client"
grep -qF "phone $TRY_SECOND_PHONE" "$WORK/second.out" || fail "--second did not print its phone"
sign_in "$SECOND_CLIENT" second "$TRY_SECOND_PHONE" "$TRY_SECOND_CODE"
SECOND_WINDOW="$window"

# 4. The first window writes to the second. Its one-to-one chat (loaded down
# to the first message, the slice before message 10) scrolls to the top by
# the wheel; a typed message goes out, and the second window, opening the
# same chat, shows it and reads up to it (message 91 after the 90 of the
# history).
grep -qE "TLPGetHistory .* 0000000a 00000028\$" "$SERVER_LOG" || fail "the first message was never asked for"
xdotool windowactivate --sync "$FIRST_WINDOW" >/dev/null 2>&1 || true
xdotool mousemove --window "$FIRST_WINDOW" 200 85 click 1
xdotool mousemove --window "$FIRST_WINDOW" 700 300 click --repeat 80 --delay 20 4
shot "first-6-top"
mark
xdotool mousemove --window "$FIRST_WINDOW" 591 670 click 1
xdotool type --delay 30 "Hello from the first window"
xdotool key Return
wait_for "the sent message" server_said "TLPSendMessage"
shot "first-7-sent"
mark
xdotool windowactivate --sync "$SECOND_WINDOW" >/dev/null 2>&1 || true
xdotool mousemove --window "$SECOND_WINDOW" 200 85 click 1
wait_for "the second window to read the message" server_said_matching "TLPReadHistory .* 0000005b\$"
shot "second-5-message"

# 5. The first window calls the second by the chat's call button, and the
# second accepts in its incoming-call window. Both sides tell the server
# that they are connected (each naming the other's user: 46 the second's,
# 45 the first's), and each speaker sink carries the other side's tone, not
# its own. The first window hangs up; the second hears of it from the
# server, and both let go of their microphones.
mark
xdotool windowactivate --sync "$FIRST_WINDOW" >/dev/null 2>&1 || true
xdotool mousemove --window "$FIRST_WINDOW" 927 27 click 1
wait_for "the call offer" server_said "TLPSendOffer"
wait_for "the incoming call window" call_window "$SECOND_CLIENT" "$SECOND_WINDOW"
incoming="$(call_window "$SECOND_CLIENT" "$SECOND_WINDOW")"
xdotool windowactivate --sync "$incoming" >/dev/null 2>&1 || true
shot "second-6-incoming-call"
eval "$(xdotool getwindowgeometry --shell "$incoming")"
xdotool mousemove --window "$incoming" $((WIDTH / 2 - 2)) $((HEIGHT - 82)) click 1
wait_for "the answer" server_said "TLPSendAnswer"
for peer in 0000002e 0000002d; do
  wait_for "the connection to user $peer" \
    server_said_matching "TLPUpdateConnectionState [0-9a-f]{8} $peer .* 997275b5\$"
done
hears speaker_second 440 660 || fail "the second speaker did not hear the first microphone"
hears speaker_first 660 440 || fail "the first speaker did not hear the second microphone"
xdotool windowactivate --sync "$SECOND_WINDOW" >/dev/null 2>&1 || true
shot "second-7-call"
xdotool windowactivate --sync "$FIRST_WINDOW" >/dev/null 2>&1 || true
shot "first-8-call"
xdotool mousemove --window "$FIRST_WINDOW" 938 650 click 1
wait_for "the hang-up" server_said_matching "TLPSendDrop [0-9a-f]{8} 0000002e "
wait_for "both sides to end the call" no_capture
shot "first-9-hung-up"

# 6. Stopped, the named client keeps its folders; started again on them it
# asks for no code and opens the community, and it cannot start twice.
kill -INT "$SECOND_PID"
wait "$SECOND_PID" 2>/dev/null || true
wait_for "the second client to end" gone "$SECOND_CLIENT"
[ -d "$TRY_DIR/clients/profile-second/home" ] || fail "the named client's folders went with it"
start_second second-again.out "the second client again"
grep -qF "starts again on the folders of second" "$WORK/second-again.out" ||
  fail "the named client did not start again on its folders"
wait_for "the second window again" xdotool search --all --onlyvisible --pid "$SECOND_CLIENT" --name '^Brivola$'
window="$(xdotool search --all --onlyvisible --pid "$SECOND_CLIENT" --name '^Brivola$' | head -n 1)"
wait_for "the second community page again" server_said "request TLPGetPublicOrganizations"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
shot "second-8-again"
xdotool mousemove --window "$window" 376 374 click 1
wait_for "the second conversations again" server_said "[organization 3] TLPGetConversations"
! server_said "TLPSendCode" || fail "the second client asked for a code again"
shot "second-9-again-chats"
status=0
BRIVOLA_TRY_PROFILE=second "$ROOT/scripts/try.sh" --second >"$WORK/twice.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a second start of the named client ended with $status"
grep -qF "already running" "$WORK/twice.out" || fail "a second start of the named client did not say why"

# 7. Ctrl-C to both starters: every process they started ends and every
# folder they made is gone.
kill -INT "$SECOND_PID"
wait "$SECOND_PID" 2>/dev/null || true
kill -INT "$FIRST_PID"
wait "$FIRST_PID" 2>/dev/null || true
SECOND_PID=""; FIRST_PID=""
for pid in "$FIRST_CLIENT" "$SECOND_CLIENT" "$SERVER_PID"; do
  wait_for "process $pid to end" gone "$pid"
done
[ ! -e "$TRY_DIR" ] || fail "try.sh left $(find "$TRY_DIR" | head -n 5)"
[ -z "$(ls -A "$TMPDIR")" ] || fail "temporary files left: $(find "$TMPDIR" -mindepth 1 | head -n 5)"

echo "try_demo: passed in $(( $(date +%s) - START_SECONDS )) s"
