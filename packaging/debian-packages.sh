#!/usr/bin/env bash
# debian-packages.sh OUT [--opens SONAME]... PROGRAM...: the Debian packages that hold the
# shared libraries the programs name, those they open on first use (each SONAME, which no
# program names), and the X11 platform plugin that Qt loads at run time, one per line into OUT.
# The release archive carries the list, so that its install.sh can say what to install where a
# library is missing; apt brings what those libraries need in turn. Where dpkg cannot tell (not
# a Debian system), the list is empty.
set -euo pipefail
out=$1
shift
paths=()
while [ "${1:-}" = --opens ]; do
    # Where the loader finds it, as dlopen does.
    path=$(ldconfig -p | awk -v name="$2" '$1 == name && !found { print $NF; found = 1 }')
    [ -z "$path" ] || paths+=("$path")
    shift 2
done
for program in "$@"; do
    # The libraries the program names itself, found where the loader finds them.
    mapfile -t needed < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    while read -r name arrow path _; do
        [ "$arrow" = "=>" ] && [[ $path == /* ]] || continue
        for wanted in "${needed[@]}"; do
            [ "$name" != "$wanted" ] || paths+=("$path")
        done
        # Qt finds its platform plugins beside its own library.
        [[ $name != libQt6Gui.so.* ]] || paths+=("$(dirname "$path")/qt6/plugins/platforms/libqxcb.so")
    done < <(ldd "$program")
done
# dpkg names each file as its package installed it, which after the merge of /lib into /usr/lib
# may be either spelling of the path.
queries=()
for path in "${paths[@]}"; do
    queries+=("$path")
    case $path in
    /usr/*) queries+=("${path#/usr}") ;;
    *) queries+=("/usr$path") ;;
    esac
done
{ dpkg -S "${queries[@]}" 2>/dev/null || true; } |
    sed -e 's/: \/.*$//' -e 's/, /\n/g' | sed 's/:.*$//' | sort -u >"$out.new"
mv -f -- "$out.new" "$out"
