#!/bin/sh
# The long fuzz run: every road of fuzz_decoders alone (BRIVOLA_FUZZ_ROAD), all
# roads at once at the lowest priority, each for RUNS inputs or SECONDS,
# whichever ends first. Each road's log, corpus and findings go to
# LOG_DIR/road<n>.log and LOG_DIR/road<n>/; at the end one line per road gives
# its executions, executions per second, final coverage and findings.
#
#   tests/fuzz/long_run.sh FUZZ_BUILD LOG_DIR [RUNS] [SECONDS]
#
# FUZZ_BUILD is a build with -DBRIVOLA_BUILD_FUZZERS=ON (see CMakeLists.txt
# here) after `ninja fuzz_decoders`. Exits 1 when any road found something.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 FUZZ_BUILD LOG_DIR [RUNS] [SECONDS]" >&2
    exit 2
fi
build=$1
logs=$2
runs=${3:-10000000}
seconds=${4:-1800}
here=$(dirname "$0")
count=$(sed -n 's/.*kRoadCount = \([0-9]*\).*/\1/p' "$here/roads.h")
fuzzer=$build/tests/fuzz/fuzz_decoders
seeds=$build/tests/fuzz/seeds
samples=$build/tests/fuzz/samples
dict=$build/generated/tests/fuzz/constructors.dict
# Wall-clock limit of one input (and the report of slow ones). At the lowest
# priority on a busy machine a process can wait many seconds for a core, so
# the limit is generous: an input that really hangs still reaches it.
timeout=120

mkdir -p "$logs"
road=0
while [ "$road" -lt "$count" ]; do
    rm -rf "$logs/road$road"
    mkdir -p "$logs/road$road/corpus" "$logs/road$road/artifacts"
    BRIVOLA_FUZZ_ROAD=$road nice -n 19 "$fuzzer" -runs="$runs" -max_total_time="$seconds" \
        -seed=$((road + 1)) -max_len=65536 -timeout="$timeout" -rss_limit_mb=2048 \
        -report_slow_units="$timeout" -malloc_limit_mb=256 \
        -print_final_stats=1 -dict="$dict" -artifact_prefix="$logs/road$road/artifacts/" \
        "$logs/road$road/corpus" "$seeds" "$samples" >"$logs/road$road.log" 2>&1 &
    road=$((road + 1))
done
wait

status=0
road=0
while [ "$road" -lt "$count" ]; do
    log=$logs/road$road.log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    # Slow units are no findings (see the time-out above); the rest are.
    findings=$(ls "$logs/road$road/artifacts" | grep -vc '^slow-unit-' || true)
    ended=ended
    grep -q '^Done [0-9]* runs' "$log" || ended="did not end cleanly"
    echo "road $road: ${execs:-?} execs, ${speed:-?} exec/s, ${cov:-no coverage line}, $findings findings, $ended"
    [ "$findings" -eq 0 ] && [ "$ended" = ended ] || status=1
    road=$((road + 1))
done
exit $status
