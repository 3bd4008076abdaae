# shellcheck shell=sh
# Sourced by the end-to-end scripts. Before sourcing, a script sets E2E_NAME
# (its name in messages), WORK (its scratch folder), ARTIFACTS (where the
# screenshots go) and WAIT_SECONDS, and defines fail() (prints what it knows,
# exits 1).

for tool in Xvfb openbox xdotool ffmpeg openssl certutil; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$E2E_NAME: $tool is missing" >&2; exit 1; }
done

# Polls a command every 100 ms until it succeeds, for at most WAIT_SECONDS.
wait_for() {
  what="$1"; shift
  deadline=$(( $(date +%s) + WAIT_SECONDS ))
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "waiting for $what"
    sleep 0.1
  done
}

# A screenshot once two grabs 500 ms apart are equal (slides have ended).
shot() {
  shot_name="$1"
  deadline=$(( $(date +%s) + WAIT_SECONDS ))
  grab "$WORK/a.png"
  while :; do
    sleep 0.5
    grab "$WORK/b.png"
    cmp -s "$WORK/a.png" "$WORK/b.png" && break
    [ "$(date +%s)" -lt "$deadline" ] || fail "the screen did not settle for $shot_name"
    mv "$WORK/b.png" "$WORK/a.png"
  done
  mv "$WORK/b.png" "$ARTIFACTS/$shot_name.png"
  echo "$E2E_NAME: $shot_name"
}
grab() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 "$1" \
    || fail "screen grab"
}

# start_display <first number>: an X server of its own (the first free
# display from that number) with a window manager; sets DISPLAY, XVFB_PID
# and WM_PID.
start_display() {
  display_num="$1"
  while [ -e "/tmp/.X11-unix/X$display_num" ] || [ -e "/tmp/.X$display_num-lock" ]; do
    display_num=$((display_num + 1))
  done
  Xvfb ":$display_num" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  # shellcheck disable=SC2034 # stopped by the calling script
  XVFB_PID=$!
  export DISPLAY=":$display_num"
  wait_for "the X server" test -e "/tmp/.X11-unix/X$display_num"
  openbox >"$WORK/openbox.log" 2>&1 &
  # shellcheck disable=SC2034
  WM_PID=$!
}
