#!/usr/bin/env bash
# What the tests must leave as they found it: the system scheduler's printers (asked on its own
# socket, so that no other scheduler on localhost:631 answers for it, and as printers.conf names
# them), the cupsd processes that are not the tests' own, and the files of /etc/cups and of the
# cups-pdf output folders. The files the scheduler rewrites as its printers change state are
# compared by name only.
#   system-cups-state.sh save FILE      record the state in FILE
#   system-cups-state.sh compare FILE   fail, showing the difference, unless it is unchanged
set -uo pipefail

state() {
    echo "printers:"
    CUPS_SERVER=/run/cups/cups.sock timeout 15 lpstat -v 2>&1
    echo "schedulers:"
    ps -eo user=,args= | grep -E '(^|/| )cupsd( |$)' | grep -v '/kurvo-cups-' || true
    echo "files:"
    grep -h '^<\(Default\)\{0,1\}Printer ' /etc/cups/printers.conf 2>/dev/null
    find /etc/cups /var/spool/cups-pdf /run/cups -printf '%p %M %u\n' 2>/dev/null | sort
    find /etc/cups -type f -readable ! -name 'printers.conf*' ! -name 'classes.conf*' \
        ! -name 'subscriptions.conf*' -exec sha1sum {} + 2>/dev/null | sort
}

case "${1:-}" in
save) state >"$2" ;;
compare) diff -u "$2" <(state) && echo "the system's CUPS is as it was" ;;
*)
    echo "usage: $0 save|compare FILE" >&2
    exit 2
    ;;
esac
