#!/usr/bin/env bash
# Time of an encrypted run (--encrypt-to) against what it replaces, writing the
# plaintext with -o and then encrypting it with gpg --encrypt, and against a
# plaintext -o run alone, runs interleaved so that a busy machine weighs on each
# alike. The key is made in a keyring of its own (ed25519 / cv25519, no passphrase).
#
#   bench/cli/sealed-delivery.sh path/to/cardgen-cli
#
# COUNT (default 10000000) lines per run, RUNS (default 3) runs each, FOLDER
# (default a fresh folder under /tmp) where the files go.
set -euo pipefail

cli=${1:?usage: $0 path/to/cardgen-cli}
count=${COUNT:-10000000}
runs=${RUNS:-3}
folder=${FOLDER:-$(mktemp -d)}
export GNUPGHOME
GNUPGHOME=$(mktemp -d)
trap 'gpgconf --kill gpg-agent; rm -rf "$GNUPGHOME" "$folder"/bench.*' EXIT

gpg --batch --quiet --passphrase '' --quick-gen-key 'Bench House <bench@example.org>' future-default default never
key=$(gpg --with-colons --list-keys bench@example.org | awk -F: '/^fpr/ { print $10; exit }')

# Seconds the command takes, to two places.
timed() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

for ((run = 1; run <= runs; run++)); do
    rm -f "$folder"/bench.*
    sync
    plain=$(timed "$cli" --count "$count" -o "$folder/bench.txt")
    rm -f "$folder"/bench.*
    sync
    sealed=$(timed "$cli" --count "$count" --encrypt-to "$key" -o "$folder/bench.txt.gpg")
    rm -f "$folder"/bench.*
    sync
    then_gpg=$(timed sh -c "'$cli' --count $count -o '$folder/bench.txt' &&
        gpg --batch --yes --trust-model always -r $key -o '$folder/bench.txt.gpg' --encrypt '$folder/bench.txt' &&
        rm '$folder/bench.txt'")
    rm -f "$folder"/bench.*
    sync
    then_gpg_z0=$(timed sh -c "'$cli' --count $count -o '$folder/bench.txt' &&
        gpg --batch --yes --trust-model always -z 0 -r $key -o '$folder/bench.txt.gpg' --encrypt '$folder/bench.txt' &&
        rm '$folder/bench.txt'")
    printf 'run %d, %d lines: -o %.2f s; --encrypt-to %.2f s; -o then gpg --encrypt %.2f s (-z 0: %.2f s)\n' \
        "$run" "$count" "$plain" "$sealed" "$then_gpg" "$then_gpg_z0"
done
