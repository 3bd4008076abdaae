#!/bin/sh
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer, optimised at -O1) with every benchmark program,
# which is compiled but not run, and runs every test with CTest.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
./scripts/setup-debian.sh

BUILD_DIR="${BUILD_DIR:-build-test}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBRIVOLA_BUILD_TESTS=ON -DBRIVOLA_SANITIZE=ON -DBRIVOLA_BUILD_BENCHMARKS=ON
cmake --build "$BUILD_DIR" --parallel "$(nproc)"

# Tests never touch the user's own files, devices or display.
SANDBOX="$(mktemp -d)"
XVFB_PID=""
BUS_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  if [ -n "$BUS_PID" ]; then kill "$BUS_PID" 2>/dev/null || true; fi
  rm -rf "$SANDBOX"
}
trap cleanup EXIT INT TERM
mkdir -p "$SANDBOX/home" "$SANDBOX/runtime"
chmod 700 "$SANDBOX/runtime"
export HOME="$SANDBOX/home"
export XDG_RUNTIME_DIR="$SANDBOX/runtime"
export XDG_DATA_HOME="$SANDBOX/home/.local/share"
export XDG_CONFIG_HOME="$SANDBOX/home/.config"
export XDG_CACHE_HOME="$SANDBOX/home/.cache"
export BRIVOLA_TEST_ARTIFACTS="${BRIVOLA_TEST_ARTIFACTS:-$ROOT/$BUILD_DIR/test-artifacts}"
mkdir -p "$BRIVOLA_TEST_ARTIFACTS"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
# No OpenGL outside the web-view tests: the web engine, linked into the
# program, makes a shared GL context at start, which loads the software GL
# driver; the driver leaks and is unloaded before the leak check, so no
# suppression can name it. The web-view tests turn GL back on (tests/CMakeLists.txt).
export QT_XCB_GL_INTEGRATION=none
export QT_QPA_OFFSCREEN_NO_GLX=1

# One session bus for the programs that bring none of their own. Without an
# address, a program's first use of the bus (the toolkit's accessibility
# bridge, on showing a window) would launch one by forking the test process
# itself, which is multi-threaded and sanitized by then.
dbus-daemon --session --fork --address="unix:path=$SANDBOX/bus" --print-pid=3 3>"$SANDBOX/bus.pid"
BUS_PID="$(cat "$SANDBOX/bus.pid")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$SANDBOX/bus"

# One X server for the programs that bring none of their own (each X11 test
# starts its own: tests/support/owndisplay.sh).
DISPLAY_NUM=97
while [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ] || [ -e "/tmp/.X$DISPLAY_NUM-lock" ]; do
  DISPLAY_NUM=$((DISPLAY_NUM + 1))
done
Xvfb ":$DISPLAY_NUM" -screen 0 1920x1080x24 -screen 1 640x480x24 -nolisten tcp -noreset >"$SANDBOX/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUM"

cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

# The phone sign-in as a person runs it, on an X server of its own.
cd "$ROOT"
./tests/e2e/phone_signin.sh "$ROOT/$BUILD_DIR"
# The demo of scripts/try.sh, the same way, pointed at this build.
./tests/e2e/try_demo.sh "$ROOT/$BUILD_DIR"
