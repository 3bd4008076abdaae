#!/bin/sh
# Runs one test program in a network namespace of its own and deletes the
# namespace again however the program ends. Inside: loopback up, and a veth
# link "media0" carrying 127.0.0.2, the one interface the media server
# gathers ICE candidates on (it leaves loopback interfaces out). Needs root
# and iproute2; without them the test fails.
# Usage: netnsrun.sh <program> [args]
set -u
ns="brivola-test-$$"
if ! ip netns add "$ns"; then
  echo "FAIL: cannot create the network namespace $ns (needs root and iproute2)" >&2
  exit 1
fi
trap 'ip netns delete "$ns" 2>/dev/null' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if ! { ip -n "$ns" link set lo up &&
  ip -n "$ns" link add media0 type veth peer name media1 &&
  ip -n "$ns" addr add 127.0.0.2/32 dev media0 &&
  ip -n "$ns" link set media1 up &&
  ip -n "$ns" link set media0 up; }; then
  echo "FAIL: cannot set up the links of the network namespace $ns" >&2
  exit 1
fi
BRIVOLA_TEST_MEDIA_LINK=media0
BRIVOLA_TEST_MEDIA_ADDRESS=127.0.0.2
export BRIVOLA_TEST_MEDIA_LINK BRIVOLA_TEST_MEDIA_ADDRESS
ip netns exec "$ns" "$@"
status=$?
exit "$status"
