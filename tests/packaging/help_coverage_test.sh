#!/bin/bash
# The bash completion and the manual page cover every option and command that
# cardgen-cli --help shows, and the completion offers the right values.
# Usage: help_coverage_test.sh COMPLETION-FILE MANUAL-PAGE.gz PATH/TO/cardgen-cli
set -uo pipefail
completion=$1
page=$2
program=$(realpath "$3")

# shellcheck source=/dev/null
source "$completion"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# What the completion offers for a command line whose last word is being typed.
complete_line() {
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _cardgen_cli
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

# Read as plainly as can be: every -x or --word anywhere in the help is an
# option, every "cardgen-cli word" a command.
help=$("$program" --help) || { echo "FAIL: $program --help" >&2; exit 1; }
mapfile -t options < <(grep -oE '(^|[^-A-Za-z0-9])--?[A-Za-z][-A-Za-z0-9]*' <<<"$help" | sed 's/^[^-]*//' | sort -u)
mapfile -t commands < <(grep -oE 'cardgen-cli [a-z][-a-z0-9]*' <<<"$help" | cut -d' ' -f2 | sort -u)
[[ ${#options[@]} -gt 5 ]] || fail "found only ${#options[@]} options in --help"

offered_options=" $(complete_line -) "
offered_commands=" $(complete_line '') "
page_text=$(zcat "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g')
for option in "${options[@]}"; do
    [[ $offered_options == *" $option "* ]] || fail "completion does not offer $option"
    grep -qF -- "$option" <<<"$page_text" || fail "manual page does not show $option"
done
for command in "${commands[@]}"; do
    [[ $offered_commands == *" $command "* ]] || fail "completion does not offer the command $command"
    grep -qw -- "$command" <<<"$page_text" || fail "manual page does not show the command $command"
done

# Values and files: the words typed, '|' between them, and what is offered.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch list-a.txt list-b.txt other.txt
cases=(
    "--mo                 => --mode"
    "--mode|              => digits digits-lower digits-upper lower mixed upper"
    "--mode|digits-       => digits-lower digits-upper"
    "--mode|=|d           => digits digits-lower digits-upper"
    "--mode=digits-       => --mode=digits-lower --mode=digits-upper"
    "--count|             => "
    "-o|list              => list-a.txt list-b.txt"
    "--output=oth         => --output=other.txt"
    "--unique|--coun      => --count"
    "batches|             => activate audit changes deliver lock show state unlock valid-until void"
    "batches|lock|1|--ca  => --cards"
    "batches|changes|--format| => csv jsonl"
    "batches|--co         => "
)
for row in "${cases[@]}"; do
    typed=${row%%=>*}
    typed=${typed%"${typed##*[! ]}"}
    expected=${row#*=> }
    IFS='|' read -r -a words <<<"$typed"
    [[ $typed == *'|' ]] && words+=("")
    got=$(complete_line "${words[@]}")
    [[ $got == "$expected" ]] || fail "'$typed' completes to '$got', not '$expected'"
done

if [[ $failures -gt 0 ]]; then
    exit 1
fi
echo "completion and manual page cover ${#options[@]} options and ${#commands[@]} commands"
