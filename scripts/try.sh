#!/bin/sh
# Tries the whole client on this machine: builds the test server and the
# program with loopback deployment values (the test configuration, in
# build-test), starts the server with the demo world on a free loopback port
# and the program against it, each client with throw-away folders under the
# per-user runtime folder. Prints the phone number and the code to type.
#
#   scripts/try.sh            the server and the first client; the server
#                             stops when the last client window closes
#   scripts/try.sh --second   another client, for the second demo account,
#                             against the running server
#
# BRIVOLA_TRY_BUILD=<folder> uses a build that already holds
# tests/server/brivola-testserver and bin/brivola-e2e and builds nothing.
#
# Trying restarts: BRIVOLA_TRY_PROFILE=<name> gives the client named folders
# that stay when its window closes; a later start with the same name runs
# the program again on them, signed in as before, while the server runs
# (they go when it stops):
#   BRIVOLA_TRY_PROFILE=ben scripts/try.sh --second
#
# Trying reconnection (a test-only control of the test server): SIGUSR1 to
# the server closes every client connection; it goes on listening and the
# clients connect again. Its pid is TRY_SERVER_PID in
# "$XDG_RUNTIME_DIR/brivola-try/server/server.env":
#   . "$XDG_RUNTIME_DIR/brivola-try/server/server.env"; kill -USR1 "$TRY_SERVER_PID"
# Watching downloads: BRIVOLA_TRY_SLOW_FILES=<ms> has the server answer each
# 64 KiB part of a file of 1 MiB or more that many milliseconds late (250
# gives about 1 MB/s), so that progress, cancelling and dropped connections
# can be tried during a download:
#   BRIVOLA_TRY_SLOW_FILES=250 scripts/try.sh
# Trying large chats: BRIVOLA_TRY_CROWD=<members> gives the demo a group
# ("Town Hall") and a channel ("All Hands") of that many more users with
# long histories (8000 at most: their full records each fit into one
# packet), the group chattering every two seconds and 150 of the crowd
# taking part in every conference that runs:
#   BRIVOLA_TRY_CROWD=5000 scripts/try.sh
# Signing in by QR code: SIGUSR2 to the server approves the codes the QR-code
# pages show, as the first account's phone would. The codes the server mails
# (e-mail sign-up and password recovery) are written to its log,
# "$XDG_RUNTIME_DIR/brivola-try/server/server.log", as "mail to <address>: code <code>".
# Trying the service's errors: BRIVOLA_TRY_FAIL=<failures> has the server
# answer requests with an error, each failure <request>=<error>[:<times>]
# with the request's class name, the error flood, internal or forbidden, and
# how many requests get it (all by default), separated by blanks:
#   BRIVOLA_TRY_FAIL="TLPSendMessage=flood:2 TLPGetHistory=internal" scripts/try.sh
# Trying community invitations: SIGURG to the server invites the second
# account into "Open Makers" again after it declined there (kill -URG <pid>).
# Trying odd links and buttons: the helper bot answers "/oddlinks" (links of
# many schemes and forms), "/oddpage <address>" (a link preview titled as a
# safe page whose page is the address) and "/oddbuttons" (buttons of every
# kind, some with odd ids and labels); /help does not list them.
# Trying a community starting over (missed updates): SIGHUP to the server
# fails the next update difference a client asks for, and SIGUSR1 then has
# the clients reconnect and ask: kill -HUP <pid>; kill -USR1 <pid>.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

# shellcheck source=scripts/loopbackcerts.sh
. "$ROOT/scripts/loopbackcerts.sh"

say() { echo "try: $*"; }
die() { echo "try: $*" >&2; exit 1; }

SECOND=0
case "${1:-}" in
  "") ;;
  --second) SECOND=1 ;;
  *) echo "usage: scripts/try.sh [--second]" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "usage: scripts/try.sh [--second]" >&2; exit 2; }
PROFILE="${BRIVOLA_TRY_PROFILE:-}"
case "$PROFILE" in
  *[!A-Za-z0-9_-]*) die "BRIVOLA_TRY_PROFILE: letters, digits, - and _ only" ;;
esac
case "${BRIVOLA_TRY_SLOW_FILES:-0}" in
  "" | *[!0-9]*) die "BRIVOLA_TRY_SLOW_FILES: milliseconds, digits only" ;;
esac
FAIL_ARGS=""
for failure in ${BRIVOLA_TRY_FAIL:-}; do
  case "$failure" in
    *[!A-Za-z0-9=:]* | *=*=* | [!A-Za-z]*) die "BRIVOLA_TRY_FAIL: <request>=<error>[:<times>], blank-separated" ;;
  esac
  FAIL_ARGS="$FAIL_ARGS --fail $failure"
done
case "${BRIVOLA_TRY_CROWD:-0}" in
  "" | *[!0-9]*) die "BRIVOLA_TRY_CROWD: a number of members, digits only" ;;
esac

[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || die "no display: DISPLAY is not set (run it in a desktop session)"

RUNTIME="${XDG_RUNTIME_DIR:-/tmp/brivola-runtime-$(id -u)}"
mkdir -p "$RUNTIME"
chmod 700 "$RUNTIME"
TRY_DIR="$RUNTIME/brivola-try"
SERVER_DIR="$TRY_DIR/server"
mkdir -p "$TRY_DIR/clients"
chmod 700 "$TRY_DIR"

alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }
# Named client folders belong to the server they signed in to: those not in
# use go with it.
drop_profiles() {
  for folder in "$TRY_DIR"/clients/profile-*; do
    case "$folder" in *.pid) continue ;; esac
    [ -d "$folder" ] || continue
    alive "$(cat "$folder.pid" 2>/dev/null)" || rm -rf "$folder" "$folder.pid"
  done
}

# Only the first start owns the server folder; a stale one (its owner gone)
# is taken over.
if [ "$SECOND" = 0 ]; then
  while ! mkdir -m 700 "$SERVER_DIR" 2>/dev/null; do
    owner="$(cat "$SERVER_DIR/owner" 2>/dev/null || true)"
    # Its owner may be about to write its pid.
    [ -n "$owner" ] || { sleep 1; owner="$(cat "$SERVER_DIR/owner" 2>/dev/null || true)"; }
    ! alive "$owner" ||
      die "the demo is already running (pid $owner); a second client: scripts/try.sh --second"
    rm -rf "$SERVER_DIR"
  done
  echo $$ >"$SERVER_DIR/owner"
  drop_profiles
else
  [ -f "$SERVER_DIR/server.env" ] || die "no demo server is running; start scripts/try.sh first"
  # shellcheck disable=SC1091
  . "$SERVER_DIR/server.env"
  alive "$TRY_SERVER_PID" || die "no demo server is running; start scripts/try.sh first"
fi

SERVER_PID=""; CLIENT_PID=""; CLIENT_DIR=""
stop_all() {
  for pid in $CLIENT_PID $SERVER_PID; do kill "$pid" 2>/dev/null || true; done
  for pid in $CLIENT_PID $SERVER_PID; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$CLIENT_DIR" ]; then
    rm -f "$CLIENT_DIR.pid"
    [ -n "$PROFILE" ] || rm -rf "$CLIENT_DIR"
  fi
  [ "$SECOND" = 1 ] || { rm -rf "$SERVER_DIR"; drop_profiles; }
  # The last one out removes the folder.
  rmdir "$TRY_DIR/clients" "$TRY_DIR" 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ -n "${BRIVOLA_TRY_BUILD:-}" ]; then
  BUILD="$(cd "$BRIVOLA_TRY_BUILD" && pwd)"
else
  BUILD="$ROOT/build-test"
  if [ "$SECOND" = 0 ]; then
    ./scripts/setup-debian.sh
    # The test configuration of scripts/test.sh; only the two programs.
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DBRIVOLA_BUILD_TESTS=ON -DBRIVOLA_SANITIZE=ON -DBRIVOLA_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$BUILD" --parallel "$(nproc)" --target brivola_testserver_app brivola_e2e
  fi
fi
SERVER_BIN="$BUILD/tests/server/brivola-testserver"
CLIENT_BIN="$BUILD/bin/brivola-e2e"
[ -x "$SERVER_BIN" ] || die "no $SERVER_BIN"
[ -x "$CLIENT_BIN" ] || die "no $CLIENT_BIN"

# Polls every 100 ms until the command succeeds or the process ends.
wait_for() {
  what="$1"; pid="$2"; shift 2
  deadline=$(( $(date +%s) + 60 ))
  until "$@" >/dev/null 2>&1; do
    alive "$pid" || die "$what: the process ended"
    [ "$(date +%s)" -lt "$deadline" ] || die "waiting for $what"
    sleep 0.1
  done
}

if [ "$SECOND" = 0 ]; then
  # The web server of the reCAPTCHA test script runs over TLS, with a
  # certificate from an authority made here that only the clients trust.
  make_loopback_certs "$SERVER_DIR" "brivola demo authority"

  SITE_KEY="6LeDemoLoopbackSiteKeyForTryingTheClient"
  # Port 0: the system picks a free port for the protocol and the web server.
  "$SERVER_BIN" --scenario demo --port 0 --web-port 0 --web-cert "$SERVER_DIR/web.pem" \
    --web-key "$SERVER_DIR/web.key" --site-key "$SITE_KEY" \
    --slow-files "${BRIVOLA_TRY_SLOW_FILES:-0}" --crowd "${BRIVOLA_TRY_CROWD:-0}" $FAIL_ARGS \
    >"$SERVER_DIR/server.log" 2>&1 &
  SERVER_PID=$!
  wait_for "the server" "$SERVER_PID" grep -qF "scenario demo ready" "$SERVER_DIR/server.log"
  value() { sed -n "s/^$1 //p" "$SERVER_DIR/server.log" | head -n 1; }
  {
    echo "TRY_SERVER_PID=$SERVER_PID"
    echo "TRY_PORT=$(value "listening on" | sed 's/.*://')"
    echo "TRY_RSA_MODULUS=$(value "rsa modulus")"
    echo "TRY_RSA_EXPONENT=$(value "rsa exponent")"
    echo "TRY_KEY_FINGERPRINT=$(value "key fingerprint")"
    echo "TRY_WEB_URL=$(value "web")"
    echo "TRY_SITE_KEY=$SITE_KEY"
    echo "TRY_PHONE='$(value phone)'"
    echo "TRY_CODE='$(value code)'"
    echo "TRY_SECOND_PHONE='$(value "second phone")'"
    echo "TRY_SECOND_CODE='$(value "second code")'"
  } >"$SERVER_DIR/server.env.new"
  mv "$SERVER_DIR/server.env.new" "$SERVER_DIR/server.env"
  # shellcheck disable=SC1091
  . "$SERVER_DIR/server.env"
  PHONE="$TRY_PHONE"; CODE="$TRY_CODE"
else
  PHONE="$TRY_SECOND_PHONE"; CODE="$TRY_SECOND_CODE"
fi

# The client's own home, data and runtime folders, and a certificate
# database that trusts the demo authority.
AGAIN=0
if [ -n "$PROFILE" ]; then
  folder="$TRY_DIR/clients/profile-$PROFILE"
  ! alive "$(cat "$folder.pid" 2>/dev/null)" || die "the client $PROFILE is already running"
  [ ! -d "$folder/home" ] || AGAIN=1
  mkdir -p "$folder"
  CLIENT_DIR="$folder"
else
  CLIENT_DIR="$(mktemp -d "$TRY_DIR/clients/client.XXXXXX")"
fi
mkdir -p "$CLIENT_DIR/runtime"
chmod 700 "$CLIENT_DIR/runtime"
[ "$AGAIN" = 1 ] ||
  trust_loopback_authority "$CLIENT_DIR/home" "$SERVER_DIR/ca.pem" "brivola demo authority"

SANDBOX_FLAGS=""
[ "$(id -u)" != 0 ] || SANDBOX_FLAGS="--no-sandbox"
(
  export HOME="$CLIENT_DIR/home"
  export XDG_RUNTIME_DIR="$CLIENT_DIR/runtime"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  export BRIVOLA_E2E_PORT="$TRY_PORT"
  export BRIVOLA_E2E_RSA_MODULUS="$TRY_RSA_MODULUS"
  export BRIVOLA_E2E_RSA_EXPONENT="$TRY_RSA_EXPONENT"
  export BRIVOLA_E2E_KEY_FINGERPRINT="$TRY_KEY_FINGERPRINT"
  export BRIVOLA_E2E_WEB_URL="$TRY_WEB_URL"
  export BRIVOLA_E2E_SITE_KEY="$TRY_SITE_KEY"
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} $SANDBOX_FLAGS"
  # In a sanitized build the web engine's own code trips the allocator
  # checks, as in the end-to-end test.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0:new_delete_type_mismatch=0"
  exec "$CLIENT_BIN"
) >"$CLIENT_DIR/client.log" 2>&1 &
CLIENT_PID=$!
echo "$CLIENT_PID" >"$CLIENT_DIR.pid"

say "the program runs against the demo server on 127.0.0.1 only"
if [ "$AGAIN" = 1 ]; then
  say "it starts again on the folders of $PROFILE"
else
  say "on the QR-code page press Return, then sign in with"
  say "  phone $PHONE"
  say "  code  $CODE"
fi
[ -z "$PROFILE" ] || say "its folders stay when the window closes: start it again with the same BRIVOLA_TRY_PROFILE"
[ "$SECOND" = 1 ] || say "(or approve the QR code: kill -USR2 $TRY_SERVER_PID; mailed codes: $SERVER_DIR/server.log)"
[ "$SECOND" = 1 ] || say "a second window, for the second account: scripts/try.sh --second"

# The program may start itself again (a new scale) as another process of
# the same folders: the client lives on while the program runs with its
# runtime folder.
CLIENT_EXE="$(readlink -f "$CLIENT_BIN")"
client_process() {
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/exe" 2>/dev/null)" = "$CLIENT_EXE" ] || continue
    if { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null |
      grep -qxF "XDG_RUNTIME_DIR=$CLIENT_DIR/runtime"; then
      echo "${proc#/proc/}"
      return 0
    fi
  done
  return 1
}
wait "$CLIENT_PID" || true
while CLIENT_PID="$(client_process)"; do
  echo "$CLIENT_PID" >"$CLIENT_DIR.pid"
  while alive "$CLIENT_PID"; do sleep 1; done
done
CLIENT_PID=""
if [ "$SECOND" = 0 ]; then
  # The server stays while another client window is open.
  while :; do
    open=""
    for file in "$TRY_DIR"/clients/*.pid; do
      [ -f "$file" ] || continue
      alive "$(cat "$file" 2>/dev/null)" && open=1
    done
    [ -n "$open" ] || break
    sleep 1
  done
  say "the last window closed; the server stops"
fi
