#!/usr/bin/env bash
# The printing tests again, while another scheduler listens on 127.0.0.1:631 (where libcups
# looks by default) with queues of the same names: every job must still reach the tests' own
# scheduler, and none that other one.
#   print-past-631.sh PROGRAM   PROGRAM: the printing tests (test_print)
set -uo pipefail
program=$1
support=$(dirname "$0")

if [ -f "$KURVO_TEST_CUPS/unavailable" ]; then
    echo "skipped: the tests' scheduler is not running: $(cat "$KURVO_TEST_CUPS/unavailable")"
    exit 77
fi
other=
if (exec 3<>/dev/tcp/127.0.0.1/631) 2>/dev/null; then
    echo "another program already listens on 127.0.0.1:631; the tests print past it"
else
    other=$KURVO_TEST_CUPS-631
    trap 'bash "$support/cups-private.sh" stop "$other"' EXIT
    bash "$support/cups-private.sh" start "$other" 127.0.0.1:631 || {
        echo "skipped: cannot start a second scheduler on 127.0.0.1:631"
        exit 77
    }
fi

"$program" --gtest_filter='PrintTest.*' >"$KURVO_TEST_CUPS/past-631.log" 2>&1
status=$?
cat "$KURVO_TEST_CUPS/past-631.log"
[ $status -eq 0 ] || exit 1
if grep -q '^\[  SKIPPED \]' "$KURVO_TEST_CUPS/past-631.log"; then
    echo "FAILED: a printing test was skipped although the tests' scheduler runs"
    exit 1
fi
if [ -n "$other" ]; then
    jobs=$(CUPS_SERVER=127.0.0.1:631 timeout 15 lpstat -W all -o)
    if [ -n "$jobs$(ls -A "$other/pdf")" ]; then
        echo "FAILED: the scheduler on 127.0.0.1:631 received jobs: $jobs"
        exit 1
    fi
    echo "the scheduler on 127.0.0.1:631 received no job"
fi
