#!/bin/sh
# The phone sign-in as a person runs it: the standalone test server with the
# sign-in scenario, the program with loopback deployment values on its own X
# server, driven by the keyboard only. Each step waits for the server's or the
# program's line and for the window to settle, then takes a screenshot.
#
#   tests/e2e/phone_signin.sh <build folder>
#
# Screenshots and both sides' logs go to $BRIVOLA_TEST_ARTIFACTS/e2e/ (default:
# <build>/test-artifacts).
set -eu

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:?usage: phone_signin.sh <build folder>}" && pwd)"
SERVER_BIN="$BUILD/tests/server/brivola-testserver"
CLIENT_BIN="$BUILD/bin/brivola-e2e"
ARTIFACTS="${BRIVOLA_TEST_ARTIFACTS:-$BUILD/test-artifacts}/e2e"
WAIT_SECONDS=30
START_SECONDS=$(date +%s)

[ -x "$SERVER_BIN" ] || { echo "phone_signin: no $SERVER_BIN" >&2; exit 1; }
[ -x "$CLIENT_BIN" ] || { echo "phone_signin: no $CLIENT_BIN" >&2; exit 1; }

WORK="$(mktemp -d)"
LOG_FILE="$WORK/none"
XVFB_PID=""; WM_PID=""; SERVER_PID=""; CLIENT_PID=""
stop_all() {
  for pid in $CLIENT_PID $WM_PID $SERVER_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $CLIENT_PID $WM_PID $SERVER_PID $XVFB_PID; do
    wait "$pid" 2>/dev/null || true
  done
  cp "$WORK/server.log" "$ARTIFACTS/server.log" 2>/dev/null || true
  cp "$LOG_FILE" "$ARTIFACTS/Brivola.log" 2>/dev/null || true
  rm -rf "$WORK"
}
trap stop_all EXIT
trap 'exit 1' INT TERM

fail() {
  echo "phone_signin: FAILED: $*" >&2
  echo "--- server (last lines)" >&2; tail -n 30 "$WORK/server.log" >&2 || true
  echo "--- program log (last lines)" >&2; tail -n 30 "$LOG_FILE" >&2 2>/dev/null || true
  exit 1
}

E2E_NAME=phone_signin
# shellcheck source=tests/e2e/e2elib.sh
. "$ROOT/tests/e2e/e2elib.sh"
# shellcheck source=scripts/loopbackcerts.sh
. "$ROOT/scripts/loopbackcerts.sh"

server_said() { grep -qF -- "$1" "$WORK/server.log"; }
log_said() { grep -qF -- "$1" "$LOG_FILE"; }

mkdir -p "$ARTIFACTS" "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home"
export XDG_RUNTIME_DIR="$WORK/runtime"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
# The program as shipped: the platform's own window system and OpenGL.
unset QT_QPA_PLATFORM QT_XCB_GL_INTEGRATION QT_QPA_OFFSCREEN_NO_GLX
LOG_FILE="$XDG_DATA_HOME/Brivola/data/Brivola.log"

# A test authority and the loopback web server's certificate; the program's
# web views trust the authority through the user's NSS database only.
make_loopback_certs "$WORK" "brivola e2e authority"
trust_loopback_authority "$HOME" "$WORK/ca.pem" "brivola e2e authority"

# Its own X server with a window manager.
start_display 120

# The server: protocol on 127.0.0.1:8085, the reCAPTCHA test script over TLS.
SITE_KEY="6LeE2eLoopbackSiteKeyForTheSignInCheck00"
"$SERVER_BIN" --scenario signin --web-cert "$WORK/web.pem" --web-key "$WORK/web.key" \
  --site-key "$SITE_KEY" >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
wait_for "the server" server_said "scenario signin ready"
value() { sed -n "s/^$1 //p" "$WORK/server.log" | head -n 1; }
export BRIVOLA_E2E_RSA_MODULUS="$(value "rsa modulus")"
export BRIVOLA_E2E_RSA_EXPONENT="$(value "rsa exponent")"
export BRIVOLA_E2E_KEY_FINGERPRINT="$(value "key fingerprint")"
export BRIVOLA_E2E_WEB_URL="$(value "web")"
export BRIVOLA_E2E_SITE_KEY="$SITE_KEY"
PHONE="$(value phone)"
CODE="$(value code)"

# In the sanitized test build the web engine's own code (not instrumented)
# trips the allocator checks; as for the web-view tests, those are off here.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0:new_delete_type_mismatch=0" \
  "$CLIENT_BIN" >"$WORK/client.out" 2>&1 &
CLIENT_PID=$!

# 1. The QR-code page.
wait_for "the window" xdotool search --onlyvisible --name '^Brivola$'
wait_for "the QR-code request" server_said "request TLPRequestAuthentication"
xdotool search --onlyvisible --name '^Brivola$' windowactivate --sync >/dev/null 2>&1 || true
shot 1-qrcode

# 2. Return: the phone page.
xdotool key Return
shot 2-phone

# 3. The dialling code and the number, then Return: the check passes by
# itself and the code is requested with an issued token.
xdotool type --delay 50 "49"
xdotool type --delay 50 "15123456789"
shot 3-phone-typed
xdotool key Return
wait_for "the phone check" server_said "request TLPCheckPhone \"$PHONE\""
wait_for "the code request" server_said "request TLPSendCode \"$PHONE\""
server_said "token issued" || fail "the code request carried a token the script did not issue"
shot 4-code

# 4. The code: the account is authorized and community 3 entered.
xdotool type --delay 50 "$CODE"
wait_for "the authorization" server_said "request TLPAuthorizeAccount \"$PHONE\""
wait_for "the delivery cancel" server_said "request TLPCancelCodeDelivery \"$PHONE\""
wait_for "the community" log_said "context activated, organizationId = 3"
wait_for "the conversations" server_said "[organization 3] TLPGetConversations"
shot 5-chats

# 5. No code and no token in the program's log.
! grep -qF -- "$CODE" "$LOG_FILE" || fail "the code is in the log"
for token in $(sed -n 's/^recaptcha token //p' "$WORK/server.log"); do
  ! grep -qF -- "$token" "$LOG_FILE" || fail "a reCAPTCHA token is in the log"
done

echo "phone_signin: passed in $(( $(date +%s) - START_SECONDS )) s"
