#!/usr/bin/env bash
# Runs test programs again as they would run on two other kinds of machine: one whose host
# name maps to 127.0.1.1 (what Debian's installer writes into /etc/hosts) and one whose host
# name does not resolve at all. Each run gets a UTS and a mount namespace of its own, with its
# own host name and hosts file; names are looked up in that file only, so no look-up leaves
# the machine. Exits 77 (skipped) where such namespaces cannot be made.
set -u

skip() {
    echo "skipped: $*"
    exit 77
}
[ "$#" -gt 0 ] || { echo "usage: $0 PROGRAM..." >&2; exit 2; }
[ "$(id -u)" = 0 ] || skip "making namespaces needs root"
command -v unshare >/dev/null || skip "unshare is not installed"
unshare --uts --mount true 2>/dev/null || skip "unshare --uts --mount is refused here"

name=kurvo-test-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '127.0.0.1 localhost\n127.0.1.1 %s\n' "$name" >"$work/hosts-debian"
printf '127.0.0.1 localhost\n' >"$work/hosts-unresolved"
sed 's/^hosts:.*/hosts: files/' /etc/nsswitch.conf >"$work/nsswitch.conf"
grep -q '^hosts:' "$work/nsswitch.conf" || echo 'hosts: files' >>"$work/nsswitch.conf"

# $1 host name, $2 hosts file, $3 nsswitch.conf, then the program.
inside='hostname "$1" && mount --bind "$2" /etc/hosts && mount --bind "$3" /etc/nsswitch.conf &&
shift 3 && exec "$@"'

failed=0
for kind in debian unresolved; do
    for program in "$@"; do
        echo "=== host name $kind: $program"
        unshare --uts --mount sh -c "$inside" sh "$name" "$work/hosts-$kind" \
            "$work/nsswitch.conf" "$program" || failed=1
    done
done
exit "$failed"
