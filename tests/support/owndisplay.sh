#!/bin/sh
# Runs one test program on an X server of its own, with the screens of the
# test command's server (1920 x 1080 and 640 x 480), and stops the server
# however the program ends. Programs that share a server move one pointer:
# a warp by one (QTest::mouseMove, QCursor::setPos) sends enter, leave and
# move events to the windows of the others.
# Usage: owndisplay.sh <program> [args]
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/brivola-display.XXXXXX") || exit 1
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# The server picks a free display itself and writes its number to the pipe.
# It keeps serving when its last client leaves: a server that resets then
# drops a program that connects during the reset.
mkfifo "$dir/number" || exit 1
Xvfb -displayfd 3 -screen 0 1920x1080x24 -screen 1 640x480x24 -nolisten tcp -noreset \
  3>"$dir/number" >"$dir/log" 2>&1 &
server=$!
number=""
read -r number <"$dir/number"
if [ -z "$number" ]; then
  echo "FAIL: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number"
export DISPLAY
"$@"
status=$?
exit "$status"
