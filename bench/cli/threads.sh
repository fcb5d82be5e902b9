#!/usr/bin/env bash
# cardgen-cli on one thread and on two, taken in turn (1 2 1 2 ...), for the default
# run to /dev/null and for a run with --hashes (files under FOLDER, default a fresh
# folder in /dev/shm). Each run prints wall and CPU time and lines per second; the
# last lines give the median wall time of one thread over two. On a loaded machine
# the wall times swing: compare the ratios of runs taken in turn.
#
#   bench/cli/threads.sh [path/to/cardgen-cli] [FOLDER]
#
# COUNT (default 50000000) lines per plain run, HASH_COUNT (default 5000000) per
# --hashes run, ROUNDS (default 3) pairs of each.
set -euo pipefail

cli=$(realpath "${1:-build/release/src/cli/cardgen-cli}")
count=${COUNT:-50000000}
hashCount=${HASH_COUNT:-5000000}
rounds=${ROUNDS:-3}
folder=$(mktemp -d "${2:-/dev/shm}/cardgen-bench.XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder"

# timed NAME LINES command...: one line of figures; the wall seconds go to walls.NAME.
timed() {
    local name=$1 lines=$2
    shift 2
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o cpu "$@" >/dev/null
    end=$(date +%s.%N)
    read -r user sys <cpu
    awk -v n="$name" -v c="$lines" -v s="$start" -v e="$end" -v u="$user" -v y="$sys" 'BEGIN {
        w = e - s
        printf "%-24s %6.2f s wall %6.2f s cpu (user %5.2f)  %5.1f M lines/s wall  %5.1f M lines/s per cpu second\n",
               n, w, u + y, u, c / w / 1e6, c / (u + y) / 1e6 }'
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }' >>"walls.$name"
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $count lines plain, $hashCount with --hashes"
"$cli" keygen server.key >/dev/null
for ((round = 1; round <= rounds; round++)); do
    timed plain-1-thread "$count" "$cli" --count "$count" --threads 1
    timed plain-2-threads "$count" "$cli" --count "$count" --threads 2
    # Fresh names each time, so that no run pays for freeing the last run's files.
    rm -f list.txt list.hashes
    timed hashes-1-thread "$hashCount" "$cli" --count "$hashCount" --threads 1 -o list.txt --hashes list.hashes --key server.key
    rm -f list.txt list.hashes
    timed hashes-2-threads "$hashCount" "$cli" --count "$hashCount" --threads 2 -o list.txt --hashes list.hashes --key server.key
done
for run in plain hashes; do
    one=$(median "walls.$run-1-thread")
    two=$(median "walls.$run-2-threads")
    awk -v r="$run" -v a="$one" -v b="$two" 'BEGIN { printf "%-7s median wall, 1 thread / 2 threads: %.2f\n", r, a / b }'
done
