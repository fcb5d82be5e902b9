#!/usr/bin/env bash
# Cards a second and peak memory of `cardgen-cli --format pdf -o FILE` on a4-3x8, for
# batches of growing size: the rate should hold and the memory stay flat.
#
#   bench/cli/pdf-sheets.sh path/to/cardgen-cli
#
# COUNTS (default "10000 50000 100000") cards per run; FOLDER (default a fresh folder
# under /tmp) where the file goes. CPU is user + system time, so that a busy machine
# shows in the wall time alone.
set -euo pipefail

cli=${1:?usage: $0 path/to/cardgen-cli}
counts=${COUNTS:-10000 50000 100000}
folder=${FOLDER:-$(mktemp -d)}

for count in $counts; do
    rm -f "$folder/cards.pdf"
    /usr/bin/time -f '%e %U %S %M' -o "$folder/time" \
        "$cli" --format pdf --count "$count" --caption "面值 100 元" -o "$folder/cards.pdf"
    read -r wall user system kilobytes < "$folder/time"
    printf '%7d cards: %6.1f s wall (%5.0f cards/s), %6.1f s CPU (%5.0f cards/s), %6d KB peak memory, %5.1f MB file\n' \
        "$count" "$wall" "$(echo "$count / $wall" | bc -l)" "$(echo "$user + $system" | bc -l)" \
        "$(echo "$count / ($user + $system)" | bc -l)" "$kilobytes" \
        "$(echo "$(stat -c %s "$folder/cards.pdf") / 1000000" | bc -l)"
done
rm -f "$folder/cards.pdf" "$folder/time"
