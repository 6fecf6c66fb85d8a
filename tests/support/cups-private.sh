#!/usr/bin/env bash
# A CUPS scheduler of the tests' own, so that printing tests neither change the system's CUPS
# nor print through whatever scheduler answers on localhost:631.
#   cups-private.sh start DIR [LISTEN]   start cupsd in DIR (a new folder), listening on LISTEN
#                                        (default DIR/cups.sock; or ADDRESS:PORT), with queues
#   cups-private.sh stop DIR             end it and remove DIR
# The queues: KurvoPDF, a cups-pdf printer writing each job as a PDF into DIR/pdf, and
# KurvoRejecting, the same printer with its queue closed. Clients reach it with
# CUPS_SERVER=LISTEN. When it cannot start, start says why, writes the reason to
# DIR/unavailable for the tests' skip messages, and ends with 77; every wait is bounded.
#
# cups-pdf reads its settings only from /etc/cups/cups-pdf-INSTANCE.conf, a path built into it.
# cupsd therefore runs in a mount namespace of its own, where its private configuration folder
# is mounted over /etc/cups: the backend finds the private settings there, and nothing outside
# the namespace sees them. The namespace ends with its last process.
set -uo pipefail

say() { echo "cups-private: $*" >&2; }

usage() {
    say "usage: $0 start DIR [LISTEN] | stop DIR"
    exit 2
}

[ $# -ge 2 ] || usage
action=$1
dir=$2
listen=${3:-$dir/cups.sock}

stop() {
    local pid
    if [ -L "$dir" ] || { [ -e "$dir" ] && [ ! -O "$dir" ]; }; then
        say "$dir is not a folder of ours; left alone"
        return 1
    fi
    # Only the scheduler of this folder: after a reboot the recorded id may be another's.
    if pid=$(cat "$dir/cupsd.pid" 2>/dev/null) &&
        { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qF "$dir/etc/cupsd.conf"; then
        kill -TERM "$pid"
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        # Filters or a backend that outlived the scheduler share its process group.
        kill -KILL -- "-$pid" 2>/dev/null
    fi
    rm -rf "$dir"
}

unavailable() {
    say "$* (the printing tests are skipped)"
    echo "$*" >"$dir/unavailable"
    exit 77
}

# cups() bounds every client command: a scheduler that takes the connection but never answers
# would hold it forever.
cups() { CUPS_SERVER=$listen timeout 15 "$@"; }
wait_for() { # wait_for SECONDS COMMAND...: true once COMMAND succeeds
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}
# A request it must answer: lpstat -r only tries to connect.
running() { CUPS_SERVER=$listen timeout 3 lpstat -o; }
accepting() { cups lpstat -a "$1" 2>&1 | grep -q "accepting requests"; }

write_config() {
    cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/state/printcap
User lp
Group lp
SystemGroup root
EOF
    # Only local clients, no browsing, and no authentication: the folder is the only way in.
    cat >"$dir/etc/cupsd.conf" <<EOF
Listen $listen
Browsing No
WebInterface No
LogLevel info
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    printf 'Out %s\nLabel 2\nGrp lpadmin\nSpool %s\nLog %s\nAnonDirName %s\n' \
        "$dir/pdf" "$dir/cups-pdf-spool" "$dir/log" "$dir/pdf" >"$dir/etc/cups-pdf-kurvo.conf"
}

start() {
    stop || exit 1
    mkdir -m 0755 "$dir" || { say "cannot make $dir"; exit 1; }
    [ "$(id -u)" -eq 0 ] || unavailable "not root: cupsd and its cups-pdf backend need root"
    for tool in cupsd lpadmin lpstat cupsreject unshare mount timeout; do
        command -v "$tool" >/dev/null ||
            unavailable "$tool is missing (packages cups, printer-driver-cups-pdf, util-linux)"
    done
    [ -x /usr/lib/cups/backend/cups-pdf ] ||
        unavailable "the cups-pdf backend is missing (package printer-driver-cups-pdf)"
    local ppd
    ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/cups/model/CUPS-PDF_opt.ppd \
        2>/dev/null | head -n 1)
    [ -n "$ppd" ] || unavailable "no CUPS-PDF_opt.ppd found (package printer-driver-cups-pdf)"

    mkdir -p "$dir"/{etc,spool/tmp,cache,state,log,cups-pdf-spool}
    # cups-pdf writes as the job's user, so any user's test may print into the folder.
    mkdir -m 1777 "$dir/pdf"
    write_config
    setsid unshare --mount --propagation private sh -c \
        'mount --bind "$1/etc" /etc/cups && exec cupsd -f -c "$1/etc/cupsd.conf" -s "$1/etc/cups-files.conf"' \
        sh "$dir" >"$dir/log/cupsd.out" 2>&1 </dev/null &
    echo $! >"$dir/cupsd.pid"
    if ! wait_for 15 running; then
        local why="ended"
        kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null && why="did not answer within 15 s"
        unavailable "cupsd on $listen $why; its log: $(cat "$dir/log/error_log" \
            "$dir/log/cupsd.out" 2>/dev/null | grep -v "^[IW] " | tail -n 3 | tr '\n' ' ')"
    fi

    local queue
    for queue in KurvoPDF KurvoRejecting; do
        cups lpadmin -p "$queue" -v cups-pdf:/kurvo -P "$ppd" -o printer-error-policy=abort-job -E \
            2>&1 | grep -v "deprecated" >&2
        [ "${PIPESTATUS[0]}" -eq 0 ] || unavailable "cupsd on $listen refused the queue $queue"
    done
    cups cupsreject -r "closed for the printing tests" KurvoRejecting ||
        unavailable "cupsd on $listen did not close KurvoRejecting"
    wait_for 10 accepting KurvoPDF || unavailable "the queue KurvoPDF is not accepting jobs"
    say "cupsd on $listen with KurvoPDF and KurvoRejecting; PDFs go to $dir/pdf"
}

case "$action" in
start) start ;;
stop) stop ;;
*) usage ;;
esac
