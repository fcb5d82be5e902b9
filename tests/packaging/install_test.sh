#!/bin/bash
# Builds the Debian package from a built tree, checks it with lintian, installs
# it with dpkg, uses what it installed (cardgen-cli, its manual page, its bash
# completion, the window in a real X server), purges it and checks that nothing
# is left behind. Usage: install_test.sh BUILD-DIR CPACK
# Exits with 77 (skipped) where it cannot run: not root, no dpkg, or a cardgen
# package already installed that it must not replace.
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
    if [[ $(id -u) -ne 0 ]] || ! command -v dpkg >/dev/null; then
        echo "package test skipped: it installs a package, which needs root on a Debian system"
        exit 77
    fi
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
shift
build=$1
cpack=$2

# One run at a time on this machine, whichever tree it comes from.
exec 9>/tmp/cardgen-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' cardgen 2>/dev/null | grep -q installed; then
    echo "package test skipped: a cardgen package is installed here, and the test would replace it"
    exit 77
fi

work=$(mktemp -d)
installed=
pid=
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
    fi
    if [[ -n "$installed" ]]; then
        dpkg_retry --purge cardgen >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# dpkg refuses at once while another dpkg or apt holds its lock; wait for it.
dpkg_retry() {
    local output
    for _ in $(seq 120); do
        if output=$(dpkg "$@" 2>&1); then
            echo "$output"
            return 0
        fi
        [[ "$output" == *"lock"* ]] || { echo "$output" >&2; return 1; }
        sleep 1
    done
    echo "$output" >&2
    return 1
}

# Every path where a package puts files; caches that triggers rebuild are not ours.
snapshot() {
    find /usr /etc /opt /var/lib/dpkg/info -xdev 2>/dev/null |
        grep -vE '/(icon-theme|mimeinfo)\.cache$|^/etc/ld\.so\.cache$' | LC_ALL=C sort
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not build the package"; }
package=$(echo "$work"/package/cardgen_*.deb)
[[ -f "$package" ]] || fail "no package in $work/package"
version=$(dpkg-deb -f "$package" Version)
echo "built $(basename "$package"): $(dpkg-deb -f "$package" Depends)"

lintian_status=0
lintian --fail-on error "$package" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[[ $lintian_status == 0 ]] || fail "lintian reports errors"

snapshot >"$work/before"
# Docker images of Debian leave manual pages out; these are what is under test.
installed=1
dpkg_retry --path-include='/usr/share/man/man1/cardgen*' -i "$package" >/dev/null ||
    fail "dpkg could not install the package"

[[ "$(/usr/bin/cardgen-cli --version)" == "cardgen-cli $version" ]] ||
    fail "cardgen-cli --version says '$(/usr/bin/cardgen-cli --version)', the package is $version"

for page in cardgen cardgen-cli; do
    man -w "$page" >/dev/null || fail "man -w $page finds no page"
    man -w -a "$page" | grep -qx "/usr/share/man/man1/$page.1.gz" || fail "man -w $page: $(man -w -a "$page")"
done
MANWIDTH=80 man "cardgen-cli" 2>/dev/null | grep -q -- '--mode' || fail "cardgen-cli(1) does not render"

completion=$(PATH=/usr/bin:/bin bash -c '
    source /usr/share/bash-completion/completions/cardgen-cli
    COMP_WORDS=(cardgen-cli --mo); COMP_CWORD=1; _cardgen_cli
    echo "${COMPREPLY[*]}"')
[[ "$completion" == "--mode" ]] || fail "cardgen-cli --mo<TAB> gives '$completion'"

# The window from its installed path, in the X server this script runs in.
mkdir -m 700 "$work/runtime" "$work/home"
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb /usr/bin/cardgen &
pid=$!
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^卡密批量生成工具 V1.0$' 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$pid" 2>/dev/null || fail "the installed cardgen ended before showing its window"
    sleep 0.05
done
[[ -n "$window" ]] || fail "the installed cardgen shows no window"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

mapfile -t files < <(dpkg -L cardgen)
dpkg_retry --purge cardgen >/dev/null || fail "dpkg could not purge the package"
installed=
[[ "$(dpkg-query -W -f='${db:Status-Status}' cardgen 2>/dev/null || true)" =~ ^(not-installed)?$ ]] ||
    fail "cardgen is still known to dpkg after the purge"
for file in "${files[@]}"; do
    [[ -d "$file" || ! -e "$file" ]] || fail "$file is left after the purge"
done
# Paths that are new since before the install, unless another package owns them
# (a package installed meanwhile by someone else).
snapshot >"$work/after"
while read -r path; do
    if [[ "$path" == *cardgen* ]] || ! dpkg -S "$path" >/dev/null 2>&1; then
        fail "$path is left after the purge"
    fi
done < <(LC_ALL=C comm -13 "$work/before" "$work/after")

echo "package $version: built, lintian clean of errors, installed, used, purged without a trace"
