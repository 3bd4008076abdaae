#!/bin/sh
# scripts/try.sh as a person uses it, on an X server of its own: the first
# start brings up the demo server and a client, which signs in with the
# printed phone and code and lists the demo chats; `--second` adds a client
# that signs in as the second account, and a message typed in the first
# window shows in the second. A repeated first start and a start
# without a display are refused; Ctrl-C to both starters leaves no process
# and no folder behind. Each step waits for the server's or the program's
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
XVFB_PID=""; WM_PID=""; FIRST_PID=""; SECOND_PID=""
stop_all() {
  for pid in $SECOND_PID $FIRST_PID $WM_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $SECOND_PID $FIRST_PID $WM_PID $XVFB_PID; do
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
# phone page, the code; then its chats page lists the conversations.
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
  wait_for "the $name community" grep -qF "context activated, organizationId = 3" "$log"
  wait_for "the $name conversations" server_said "[organization 3] TLPGetConversations"
  shot "$name-4-chats"
  cp "$log" "$ARTIFACTS/$name-Brivola.log"
}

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

# 1. The first start: the server and the first client. Started by a shell
# without job control, SIGINT would be ignored: it is given back, as a
# terminal's Ctrl-C finds it.
env --default-signal=INT "$ROOT/scripts/try.sh" >"$WORK/first.out" 2>&1 &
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

# 3. --second: a client of its own, signed in as the second account.
mark
env --default-signal=INT "$ROOT/scripts/try.sh" --second >"$WORK/second.out" 2>&1 &
SECOND_PID=$!
wait_for "the second client" new_client "$FIRST_CLIENT"
SECOND_CLIENT="$(new_client "$FIRST_CLIENT")"
grep -qF "phone $TRY_SECOND_PHONE" "$WORK/second.out" || fail "--second did not print its phone"
sign_in "$SECOND_CLIENT" second "$TRY_SECOND_PHONE" "$TRY_SECOND_CODE"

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
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool mousemove --window "$window" 200 85 click 1
wait_for "the second window to read the message" server_said_matching "TLPReadHistory .* 0000005b\$"
shot "second-5-message"

# 5. Ctrl-C to both starters: every process they started ends and every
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

echo "try_demo: passed in $(( $(date +%s) - START_SECONDS )) s"
