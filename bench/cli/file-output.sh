#!/usr/bin/env bash
# Time of `cardgen-cli -o FILE` for a large batch written whole to a real file
# (temporary file, sync, link in), one or more builds side by side, runs interleaved
# so that a busy machine weighs on each alike.
#
#   bench/cli/file-output.sh path/to/cardgen-cli [path/to/other/cardgen-cli ...]
#
# COUNT (default 100000000) lines per run, RUNS (default 3) runs each, FOLDER
# (default a fresh folder under /tmp) where the file goes; it needs about 3 GB.
set -euo pipefail

count=${COUNT:-100000000}
runs=${RUNS:-3}
folder=${FOLDER:-$(mktemp -d)}
(($# > 0)) || { echo "usage: $0 cardgen-cli [cardgen-cli ...]" >&2; exit 1; }

for ((run = 1; run <= runs; run++)); do
    for cli in "$@"; do
        rm -f "$folder/list.txt"
        sync
        start=$(date +%s.%N)
        "$cli" --count "$count" -o "$folder/list.txt"
        end=$(date +%s.%N)
        printf '%s run %d: %.2f s\n' "$cli" "$run" "$(echo "$end - $start" | bc)"
    done
done
rm -f "$folder/list.txt"
