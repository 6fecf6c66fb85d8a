#!/usr/bin/env bash
# Places Kurvo from the folder this script is in (an unpacked release archive, or the tree that
# ./dev install stages) under PREFIX, by default ~/.local; no root needed.
#   install.sh [PREFIX]              program folder PREFIX/lib/kurvo/, links PREFIX/bin/kurvo and
#                                    kurvo-cli, desktop entry, metainfo and icons in PREFIX/share/
#   install.sh --uninstall [PREFIX]  removes what the install put there; Config.XML stays
set -euo pipefail
export LC_ALL=C # the manifest's order, folders before what they hold, is byte order

PROGRAM_FOLDER=lib/kurvo
SETTINGS=Config.XML
# Every file and folder an install made, relative to PREFIX (folders end in /), kept in the
# program folder so that uninstall removes exactly those and a new install its stale files.
MANIFEST=.install-manifest
# The Debian packages the programs need, one per line, beside install.sh in the archive.
PACKAGE_LIST=debian-packages

die() {
    echo "install.sh: $*" >&2
    exit 1
}

absolute_prefix() {
    local prefix=${1:-$HOME/.local}
    # GLib's launcher looks for the program before it undoes the %% escape, so the menu could
    # not start a program under a PREFIX with a percent sign.
    [[ $prefix != *[$'\n'%]* ]] || die "a PREFIX with a line break or a % cannot be named in a desktop entry"
    realpath -m -- "$prefix"
}

# A desktop entry's string value: backslash, tab, CR escaped.
desktop_string() {
    local s=${1//\\/\\\\}
    s=${s//$'\t'/\\t}
    printf '%s' "${s//$'\r'/\\r}"
}

# One quoted argument of Exec: the quoting rule's escapes, then the string's.
exec_argument() {
    local s=${1//\\/\\\\}
    s=${s//\"/\\\"}
    s=${s//\`/\\\`}
    desktop_string "\"${s//\$/\\\$}\""
}

# The desktop entry with Exec and TryExec naming the program in the program folder.
write_desktop_entry() { # SOURCE TARGET PROGRAM
    local line
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
        Exec=*) printf 'Exec=%s\n' "$(exec_argument "$3")" ;;
        TryExec=*) printf 'TryExec=%s\n' "$(desktop_string "$3")" ;;
        *) printf '%s\n' "$line" ;;
        esac
    done <"$1" >"$2"
}

# Without a library the programs name they cannot start, and the menu entry would do nothing:
# nothing is placed then, and the archive's list of Debian packages says what to install.
check_libraries() { # FROM
    local from=$1 program name arrow path
    local -a missing=()
    for program in "$from/$PROGRAM_FOLDER/Kurvo.exe" "$from/$PROGRAM_FOLDER/kurvo-cli"; do
        [ -f "$program" ] || continue
        while read -r name arrow path _; do
            [ "$arrow" != "=>" ] || [ "$path" != not ] || missing+=("$name")
        done < <(ldd "$program" 2>/dev/null || true)
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    local message
    message="Kurvo cannot start here: this system lacks $(printf '%s\n' "${missing[@]}" | sort -u | paste -sd ' ')."
    [ ! -s "$from/$PACKAGE_LIST" ] ||
        message+=$'\n'"On Debian 12, install what Kurvo needs with: sudo apt-get install $(paste -sd ' ' "$from/$PACKAGE_LIST")"
    die "$message"
}

install_tree() { # FROM PREFIX
    local from=$1 prefix=$2 folder=$2/$PROGRAM_FOLDER
    [ -x "$from/$PROGRAM_FOLDER/Kurvo.exe" ] || die "no $PROGRAM_FOLDER/Kurvo.exe beside install.sh"
    check_libraries "$from"
    mkdir -p -- "$prefix"
    local -A previous=() current=()
    local -a entries=()
    local entry
    if [ -f "$folder/$MANIFEST" ]; then
        while IFS= read -r entry; do [ -z "$entry" ] || previous[$entry]=1; done <"$folder/$MANIFEST"
    fi
    # Folders top-down: the ones made now and the ones an earlier install made are ours.
    while IFS= read -r -d '' entry; do
        entry=${entry#./}/
        if [ ! -d "$prefix/$entry" ]; then
            mkdir -- "$prefix/$entry"
        elif [ -z "${previous[$entry]:-}" ]; then
            continue
        fi
        entries+=("$entry")
        current[$entry]=1
    done < <(cd "$from" && find . -mindepth 1 -type d -print0 | sort -z)
    # Files and links, each copied beside its place and renamed over it, so that a running
    # Kurvo.exe is replaced rather than written into.
    while IFS= read -r -d '' entry; do
        entry=${entry#./}
        [ "$entry" != install.sh ] && [ "$entry" != "$PACKAGE_LIST" ] &&
            [ "$entry" != "$PROGRAM_FOLDER/$SETTINGS" ] || continue
        local target=$prefix/$entry
        case $entry in
        share/applications/*.desktop)
            write_desktop_entry "$from/$entry" "$target.new" "$folder/Kurvo.exe" ;;
        *) cp -P -p -- "$from/$entry" "$target.new" ;;
        esac
        mv -f -T -- "$target.new" "$target"
        entries+=("$entry")
        current[$entry]=1
    done < <(cd "$from" && find . \( -type f -o -type l \) -print0 | sort -z)
    # What an earlier install put there and this one does not; reversed, a folder's entries
    # come before the folder.
    while IFS= read -r entry; do
        [ -z "$entry" ] || [ -n "${current[$entry]:-}" ] || remove_entry "$prefix" "$entry"
    done < <(printf '%s\n' "${!previous[@]}" | sort -r)
    printf '%s\n' "${entries[@]}" >"$folder/$MANIFEST.new"
    mv -f -- "$folder/$MANIFEST.new" "$folder/$MANIFEST"

    echo "Kurvo is installed in $prefix:"
    echo "  program folder  $folder/ (Kurvo writes $SETTINGS and its updates here)"
    echo "  commands        $prefix/bin/kurvo, $prefix/bin/kurvo-cli"
    echo "  menu entry      $prefix/$(cd "$from" && echo share/applications/*.desktop)"
    [ ! -f "$folder/$SETTINGS" ] || echo "  kept            $folder/$SETTINGS"
    case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) echo "Note: $prefix/bin is not on PATH; the menu entry works without it." ;;
    esac
    # Root's own install is fine; one that root made for someone else keeps no settings of theirs.
    if [ "$(stat -c %u -- "$folder")" -eq 0 ] && [[ $prefix/ != "$(getent passwd 0 | cut -d: -f6)"/* ]]; then
        echo "Note: the program folder belongs to root, so only root's Kurvo can keep $SETTINGS" \
            "and updates; install as the user who runs Kurvo instead."
    fi
}

remove_entry() { # PREFIX ENTRY: a file, link or (empty) folder the manifest names
    local entry=$2
    # A manifest names paths below PREFIX only; anything else is not ours to remove.
    [[ $entry != /* && $entry != ../* && $entry != *'/../'* && -n $entry ]] || return 0
    if [[ $entry == */ ]]; then
        rmdir -- "$1/$entry" 2>/dev/null || true
    else
        rm -f -- "$1/$entry"
    fi
}

uninstall_tree() { # PREFIX
    local prefix=$1 folder=$1/$PROGRAM_FOLDER
    [ -f "$folder/$MANIFEST" ] || die "no Kurvo install in $prefix ($folder/$MANIFEST is missing)"
    local -a entries
    mapfile -t entries <"$folder/$MANIFEST"
    rm -f -- "$folder/$MANIFEST"
    local i
    for ((i = ${#entries[@]} - 1; i >= 0; i--)); do remove_entry "$prefix" "${entries[i]}"; done
    echo "Kurvo is removed from $prefix."
    if [ -f "$folder/$SETTINGS" ]; then
        echo "Kept $folder/$SETTINGS with your field and formulas; delete it yourself if you like."
    fi
    if [ -d "$folder" ]; then
        local left
        left=$(cd "$folder" && find . -mindepth 1 -maxdepth 1 ! -name "$SETTINGS" -printf '%P\n' | sort)
        [ -z "$left" ] || printf 'Also left in %s/, not put there by the install:\n%s\n' \
            "$folder" "$(sed 's/^/  /' <<<"$left")"
    fi
}

case ${1:-} in
--uninstall)
    prefix=$(absolute_prefix "${2:-}")
    uninstall_tree "$prefix" ;;
-h | --help) sed -n '4,6p' "$0" | sed 's/^# \{0,1\}//' ;;
-*) die "unknown option $1; see --help" ;;
*)
    prefix=$(absolute_prefix "${1:-}")
    install_tree "$(cd "$(dirname "$0")" && pwd)" "$prefix" ;;
esac
