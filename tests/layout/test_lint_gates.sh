#!/usr/bin/env bash
# Each gate of lint.sh fails on a fault planted in a file of its own, outside the tree, and names
# the file, the line and the rule; the same file without the fault passes.
#   test_lint_gates.sh BUILD   BUILD: a build folder, for its compile_commands.json
set -uo pipefail
lint="$(dirname "$0")/lint.sh"
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

clean='#include <string>
#include <utility>

int Twice(int value);
int Twice(int value) {
    return value * 2;
}

std::string Take(std::string text) {
    std::string moved = std::move(text);
    return moved + "!";
}'

# gate | line to replace | planted line | what the report must hold
cases=(
    "format|6|    return value  * 2;|planted.cpp:6:17: error: code should be clang-formatted"
    "tidy|11|    return text + moved;|planted.cpp:11:12: error: 'text' used after it was moved [bugprone-use-after-move"
    "tidy|4|int Twice(int number);|planted.cpp:4:5: error: function 'Twice' has a definition with different parameter names [readability-inconsistent-declaration-parameter-name"
    "tidy|10|    std::string Moved = std::move(text);|planted.cpp:10:17: error: invalid case style for local variable 'Moved' [readability-identifier-naming"
    # Seven nested ifs, three with a second condition: 1 + 2 + ... + 7 + 3 = 31, one over.
    "tidy|5|int Twice(int value) { if (value > 1 && value < 9) if (value > 2 && value < 8) if (value > 3 && value < 7) if (value > 4) if (value > 5) if (value > 6) if (value > 7) return 0;|planted.cpp:5:5: error: function 'Twice' has cognitive complexity of 31 (threshold 30) [readability-function-cognitive-complexity"
)

run_gate() { # run_gate GATE FILE
    if [ "$1" = format ]; then bash "$lint" format "$2"; else bash "$lint" tidy "$build" "$2"; fi
}

echo "$clean" >"$work/planted.cpp"
for gate in format tidy; do
    if ! report=$(run_gate $gate "$work/planted.cpp" 2>&1); then
        echo "FAILED: the $gate gate refuses the clean file: $report"
        failed=1
    fi
done

for entry in "${cases[@]}"; do
    IFS='|' read -r gate line planted expected <<<"$entry"
    echo "$clean" | awk -v n="$line" -v text="$planted" 'NR == n { print text; next } { print }' \
        >"$work/planted.cpp"
    report=$(run_gate "$gate" "$work/planted.cpp" 2>&1)
    status=$?
    if [ $status -ne 1 ] || [[ "$report" != *"$expected"* ]]; then
        echo "FAILED: the $gate gate on \"$planted\" ended with $status, expected 1 and \"$expected\":"
        echo "$report"
        failed=1
    else
        echo "ok: the $gate gate reports \"$expected\""
    fi
done
exit $failed
