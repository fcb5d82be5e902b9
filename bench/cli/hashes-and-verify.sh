#!/usr/bin/env bash
# cardgen-cli with and without --hashes, and verify with and without them, on the
# same count of default lines, each run timed (wall and CPU) with its lines per
# second. Files go to FOLDER (default: a fresh folder under /dev/shm, so that the
# disk does not set the pace) and are removed afterwards.
#
#   bench/cli/hashes-and-verify.sh [path/to/cardgen-cli] [FOLDER]
#
# COUNT (default 10000000) lines per run. The files take about 140 bytes a line at
# once (plain list, list and hash file), 1.4 GB for the default count: in /dev/shm
# that is memory, so keep COUNT modest there.
set -euo pipefail

cli=$(realpath "${1:-build/release/src/cli/cardgen-cli}")
count=${COUNT:-10000000}
folder=$(mktemp -d "${2:-/dev/shm}/cardgen-bench.XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder"

timed() {
    local name=$1
    shift
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o cpu "$@" >/dev/null
    end=$(date +%s.%N)
    read -r user sys <cpu
    awk -v n="$name" -v c="$count" -v s="$start" -v e="$end" -v u="$user" -v y="$sys" 'BEGIN {
        w = e - s
        printf "%-28s %6.2f s wall %6.2f s cpu  %5.1f M lines/s wall  %5.1f M lines/s per cpu second\n",
               n, w, u + y, c / w / 1e6, c / (u + y) / 1e6 }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $count lines, files in $folder"
"$cli" keygen server.key >/dev/null
timed "plain run (-o)" "$cli" --count "$count" -o plain.txt
timed "run with --hashes" "$cli" --count "$count" -o list.txt --hashes list.hashes --key server.key
timed "verify" "$cli" verify list.txt
timed "verify --hashes" "$cli" verify list.txt --hashes list.hashes --key server.key
