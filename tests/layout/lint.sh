#!/usr/bin/env bash
# The gates of ./dev lint; each failure is printed as FILE:LINE:COLUMN: error: ...
#   lint.sh format [FILE...]      clang-format --dry-run --Werror (default: every tracked source)
#   lint.sh tidy BUILD [FILE...]  clang-tidy with the root's .clang-tidy, compile flags from
#                                 BUILD/compile_commands.json (default: every program source)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

plain() { sed "s/\x1b\[[0-9;]*m//g"; }

case "${1:-}" in
format)
    shift
    [ $# -gt 0 ] || { cd "$root" && mapfile -t files < <(git ls-files '*.cpp' '*.h') && set -- "${files[@]}"; }
    out=$(clang-format --style="file:$root/.clang-format" --dry-run --Werror "$@" 2>&1) && exit 0
    echo "$out" | grep -E "(warning|error):" | sort -u
    exit 1
    ;;
tidy)
    build=$2
    shift 2
    if [ $# -eq 0 ]; then
        out=$(run-clang-tidy -quiet -p "$build" -j "$(nproc)" "$root/(main|tools|updater)/" 2>&1)
    else
        out=$(clang-tidy --quiet --config-file="$root/.clang-tidy" -p "$build" "$@" 2>&1)
    fi && exit 0
    echo "$out" | plain | grep -E "(warning|error):" | sort -u
    exit 1
    ;;
*)
    sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
