#!/usr/bin/env bash
# Installs the build into a temporary PREFIX and checks what a desktop user gets.
#   install_test.sh Tree               as ./dev install places it: the tree, the validators,
#                                      kurvo-cli and Kurvo.exe started through the links and
#                                      through the desktop entry
#   install_test.sh AgainAndUninstall  a second install keeps Config.XML; uninstall leaves only it
#   install_test.sh Archive            the archive of ./dev package, unpacked and installed with
#                                      its install.sh, gives the same
#   install_test.sh MissingLibrary     a tree whose Kurvo.exe needs a library this system lacks
#                                      is not installed, and the reason names what to install
#   install_test.sh ReadOnlyFolder     an install its user cannot write (run as nobody): the
#                                      settings live in the user's configuration folder, read
#                                      from the program folder's file until the user has one
# ctest sets KURVO_SOURCE_DIR, KURVO_BUILD_DIR, KURVO_APP_ID, KURVO_CHOOSE_EXIT (the preloaded
# module that chooses File > Exit) and KURVO_PROGRAM_NAMES (what the program folder holds).
set -euo pipefail

ID=$KURVO_APP_ID
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# A blank, a quote, a dollar and a backslash: each needs its own escape in a desktop entry.
PREFIX="$WORK/my Kurvo's \$HOME \\ \"1\""
FOLDER=$PREFIX/lib/kurvo
MANIFEST=.install-manifest

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

install_build() {
    bash "$KURVO_SOURCE_DIR/packaging/install-build.sh" "$KURVO_BUILD_DIR" "$PREFIX" >"$WORK/install.out"
}

# Every file and link (or folder) below DIR, relative to it, with EXTRA names, sorted on one line.
below() { # DIR FIND-TEST EXTRA...
    {
        (cd "$1" && find . -mindepth 1 $2 -printf '%P\n')
        printf '%s\n' "${@:3}"
    } | sed '/^$/d' | sort | xargs -d '\n' echo
}
files_below() { below "$1" "( -type f -o -type l )" "${@:2}"; }
folders_below() { below "$1" "-type d"; }

png_size() {
    python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print(*struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else ["not a PNG"])' "$1"
}

check_tree() { # EXTRA...: files the program folder holds besides the installed ones
    local name program
    for name in kurvo:Kurvo.exe kurvo-cli:kurvo-cli; do
        program=${name#*:} name=${name%%:*}
        [ -L "$PREFIX/bin/$name" ] || fail "bin/$name is not a link"
        [ "$(readlink -f "$PREFIX/bin/$name")" = "$(readlink -f "$FOLDER/$program")" ] ||
            fail "bin/$name leads to $(readlink -f "$PREFIX/bin/$name"), not the program folder"
    done
    local expected
    expected=$(printf '%s\n' $(cat "$KURVO_PROGRAM_NAMES") "$MANIFEST" "$@" | sort)
    [ "$(ls -A "$FOLDER" | sort)" = "$expected" ] ||
        fail "program folder holds $(ls -A "$FOLDER" | tr '\n' ' '), not $(echo $expected)"
    local size
    for size in 16 32 48 64 128 256; do
        [ "$(png_size "$PREFIX/share/icons/hicolor/${size}x${size}/apps/$ID.png")" = "$size $size" ] ||
            fail "no ${size}x$size PNG icon"
    done
    grep -q '<svg' "$PREFIX/share/icons/hicolor/scalable/apps/$ID.svg" || fail "no SVG icon"

    local entry=$PREFIX/share/applications/$ID.desktop
    local metainfo=$PREFIX/share/metainfo/$ID.metainfo.xml
    desktop-file-validate "$entry" >"$WORK/entry.out" 2>&1 || fail "desktop-file-validate refuses the entry"
    [ ! -s "$WORK/entry.out" ] || fail "desktop-file-validate: $(cat "$WORK/entry.out")"
    # Pedantic leaves one note: the id has capitals, as the Wayland app id that Kurvo sets does.
    appstreamcli validate --no-net --pedantic "$metainfo" >"$WORK/appstream.out" ||
        fail "appstreamcli refuses the metainfo: $(cat "$WORK/appstream.out")"
    [ "$(grep -c '^[EWIP]:' "$WORK/appstream.out")" = 1 ] &&
        grep -q '^P: .*cid-contains-uppercase-letter' "$WORK/appstream.out" ||
        fail "appstreamcli notes: $(cat "$WORK/appstream.out")"
    local line pattern
    # One main category; the class of the main window, as Kurvo.exe's windows carry it.
    for pattern in "Name=Kurvo" "Icon=$ID" "Comment=?*" "Categories=Education;Math;" \
        "StartupWMClass=Kurvo"; do
        while IFS= read -r line; do [[ $line != $pattern ]] || continue 2; done <"$entry"
        fail "the entry has no line $pattern"
    done
    grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not name the entry"
    for pattern in "<project_license>MIT</project_license>" "<url type=\"homepage\">http" \
        "<developer_name>" "/screenshots/main-window.png</image>"; do
        grep -qF "$pattern" "$metainfo" || fail "the metainfo has no $pattern"
    done
}

# A Config.XML as a person might write it: a declaration, indents, bounds and slots of their own.
write_config() { # FILE
    local i text checked
    {
        printf '<?xml version="1.0"?>\n<Kurvo>\n  <FormulaConfig>\n'
        for i in $(seq 0 12); do
            text= checked=0
            [ "$i" -ne 2 ] || text='Sin(X)*3' checked=1
            [ "$i" -ne 5 ] || text='X^2/4-2' checked=1
            printf '    <Formula><FormulaText>%s</FormulaText><FormulaColor>%d</FormulaColor>' \
                "$text" $((i * 4099 + 255))
            printf '<FormulaChecked>%d</FormulaChecked></Formula>\n' "$checked"
        done
        printf '  </FormulaConfig>\n  <FieldConfig><MinX>-4</MinX><MinY>-3</MinY>'
        printf '<MaxX>6</MaxX><MaxY>5</MaxY></FieldConfig>\n</Kurvo>\n'
    } >"$1"
}

check_cli() {
    write_config "$WORK/plot.xml"
    mkdir -p "$WORK/elsewhere"
    (cd "$WORK/elsewhere" && "$PREFIX/bin/kurvo-cli" render --config "$WORK/plot.xml" "$WORK/installed.bmp") ||
        fail "kurvo-cli render through its link failed"
    "$KURVO_BUILD_DIR/bin/kurvo-cli" render --config "$WORK/plot.xml" "$WORK/built.bmp"
    cmp -s "$WORK/installed.bmp" "$WORK/built.bmp" || fail "the installed kurvo-cli draws another picture"
}

wait_for() { # SECONDS COMMAND...: true once COMMAND succeeds within SECONDS
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Starts Kurvo.exe as a user would, HOW = link (PREFIX/bin/kurvo from a terminal) or entry (the
# desktop entry, through GLib's launcher as a menu does), from a folder of no meaning to it. It
# must read the Config.XML placed in its program folder and write it back there at exit.
run_kurvo() { # HOW
    write_config "$FOLDER/Config.XML"
    "$PREFIX/bin/kurvo-cli" config "$FOLDER/Config.XML" "$WORK/expected.xml"
    ! cmp -s "$FOLDER/Config.XML" "$WORK/expected.xml" || fail "fixture: written form = placed file"
    rm -f "$WORK/report"
    mkdir -p "$WORK/elsewhere"
    # A sanitizer build's runtime would insist on coming first, before the preloaded module.
    local -a with=(env LD_PRELOAD="$KURVO_CHOOSE_EXIT"
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" KURVO_TEST_REPORT="$WORK/report"
        KURVO_TEST_ICON="$PREFIX/share/icons/hicolor/32x32/apps/$ID.png")
    case $1 in
    link)
        (cd "$WORK/elsewhere" && timeout 60 "${with[@]}" "$PREFIX/bin/kurvo") ||
            fail "Kurvo.exe started through bin/kurvo ended with $?" ;;
    entry)
        (cd "$WORK/elsewhere" && timeout 60 "${with[@]}" gio launch "$PREFIX/share/applications/$ID.desktop") ||
            fail "gio launch cannot start the desktop entry"
        wait_for 60 grep -q '^icon 32' "$WORK/report" 2>/dev/null || fail "Kurvo.exe from the entry did not come up"
        local pid
        pid=$(awk '/^pid/ { print $2 }' "$WORK/report")
        wait_for 60 test ! -e "/proc/$pid" || fail "Kurvo.exe from the entry did not end" ;;
    esac
    [ -f "$WORK/report" ] || fail "$1: Kurvo.exe ended before its main window came up"
    grep -qx 'icon sizes 16x16 32x32 48x48 64x64 128x128 256x256' "$WORK/report" ||
        fail "$1: window icon sizes: $(grep sizes "$WORK/report")"
    grep -qx 'icon 32 same' "$WORK/report" || fail "$1: the window icon is not the installed icon"
    cmp -s "$FOLDER/Config.XML" "$WORK/expected.xml" ||
        fail "$1: Config.XML in the program folder is not the placed one written back"
    [ ! -e "$PREFIX/bin/Config.XML" ] && [ ! -e "$WORK/elsewhere/Config.XML" ] ||
        fail "$1: Config.XML written beside the link or in the working folder"
}

check_install() { # the checks of an install done from scratch
    grep -qF "program folder  $FOLDER/" "$WORK/install.out" || fail "install names no program folder"
    check_tree
    check_cli
    run_kurvo link
    check_tree Config.XML
    run_kurvo entry
}

case ${1:-} in
Tree)
    # A desktop entry cannot name a program under these: nothing is installed.
    for refused in "$WORK/a"$'\n'"b" "$WORK/100%"; do
        ! bash "$KURVO_SOURCE_DIR/packaging/install-build.sh" "$KURVO_BUILD_DIR" "$refused" 2>"$WORK/refused.err" ||
            fail "installed into $refused"
        grep -q "cannot be named in a desktop entry" "$WORK/refused.err" || fail "no reason given for $refused"
        [ ! -e "$refused" ] || fail "$refused made"
        ! bash "$KURVO_SOURCE_DIR/packaging/archive/install.sh" --uninstall "$refused" 2>"$WORK/refused.err" ||
            fail "uninstalled from $refused"
        [ "$(cat "$WORK/refused.err")" = "install.sh: a PREFIX with a line break or a % cannot be named in a desktop entry" ] ||
            fail "uninstall from $refused went on: $(cat "$WORK/refused.err")"
    done
    install_build
    check_install ;;
AgainAndUninstall)
    # What the user had there before must outlive the install and the uninstall.
    mkdir -p "$PREFIX/bin" "$PREFIX/share/applications"
    echo own >"$PREFIX/bin/own-tool"
    echo own >"$PREFIX/share/applications/own.desktop"
    install_build
    write_config "$FOLDER/Config.XML"
    sed -i 's|<MaxY>5</MaxY>|<MaxY>9</MaxY>|' "$FOLDER/Config.XML"
    cp "$FOLDER/Config.XML" "$WORK/changed.xml"
    # A file an earlier install put there that this one no longer has.
    echo lib/kurvo/Retired.acs >>"$FOLDER/$MANIFEST"
    echo old >"$FOLDER/Retired.acs"
    install_build
    cmp -s "$FOLDER/Config.XML" "$WORK/changed.xml" || fail "installing again changed Config.XML"
    grep -q "kept .*Config.XML" "$WORK/install.out" || fail "installing again does not say Config.XML is kept"
    check_tree Config.XML
    # Left by an update: not put there by the install.
    echo update >"$FOLDER/Kurvo.exe_u"
    bash "$KURVO_SOURCE_DIR/packaging/archive/install.sh" --uninstall "$PREFIX" >"$WORK/uninstall.out"
    grep -qF "Kept $FOLDER/Config.XML" "$WORK/uninstall.out" || fail "uninstall does not say Config.XML is kept"
    grep -q "Kurvo.exe_u" "$WORK/uninstall.out" || fail "uninstall does not name the file it left"
    cmp -s "$FOLDER/Config.XML" "$WORK/changed.xml" || fail "uninstall changed Config.XML"
    left="bin/own-tool lib/kurvo/Config.XML lib/kurvo/Kurvo.exe_u share/applications/own.desktop"
    [ "$(files_below "$PREFIX")" = "$left" ] || fail "after uninstall: $(files_below "$PREFIX")"
    [ "$(folders_below "$PREFIX")" = "bin lib lib/kurvo share share/applications" ] ||
        fail "after uninstall, folders: $(folders_below "$PREFIX")"
    ! bash "$KURVO_SOURCE_DIR/packaging/archive/install.sh" --uninstall "$PREFIX" 2>"$WORK/again.err" ||
        fail "a second uninstall claims success"
    grep -q "no Kurvo install" "$WORK/again.err" || fail "a second uninstall does not say why it fails" ;;
Archive)
    cpack --config "$KURVO_BUILD_DIR/CPackConfig.cmake" -B "$WORK/pack" >/dev/null
    archives=("$WORK"/pack/*.tar.gz)
    [ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || fail "cpack made ${archives[*]}"
    mkdir "$WORK/unpacked"
    tar -xzf "${archives[0]}" -C "$WORK/unpacked"
    top=("$WORK"/unpacked/*)
    [ ${#top[@]} -eq 1 ] && [ -x "${top[0]}/install.sh" ] || fail "the archive has no install.sh in one top folder"
    # The archive holds what the install rules give, plus install.sh and the Debian packages the
    # programs need.
    cmake --install "$KURVO_BUILD_DIR" --prefix "$WORK/stage" >/dev/null
    [ "$(files_below "${top[0]}")" = "$(files_below "$WORK/stage" install.sh debian-packages)" ] ||
        fail "the archive holds $(files_below "${top[0]}")"
    # espeak-ng, CUPS and the sound server's library too, which Kurvo.exe opens on first use.
    for package in libqt6widgets6 libespeak-ng1 libcups2 libpulse0 libuv1; do
        grep -qx "$package" "${top[0]}/debian-packages" || fail "the archive's package list lacks $package"
    done
    (cd / && bash "${top[0]}/install.sh" "$PREFIX") >"$WORK/install.out"
    check_install ;;
MissingLibrary)
    tree=$WORK/tree
    cmake --install "$KURVO_BUILD_DIR" --prefix "$tree" >/dev/null
    cp "$KURVO_SOURCE_DIR/packaging/archive/install.sh" "$tree/"
    echo libkurvo-gone1 >"$tree/debian-packages"
    # A Kurvo.exe linked against a library that is then taken away.
    echo 'int gone() { return 0; }' >"$WORK/gone.cpp"
    c++ -shared -fPIC -o "$WORK/libkurvo_gone.so" "$WORK/gone.cpp"
    printf 'int gone();\nint main() { return gone(); }\n' >"$WORK/main.cpp"
    c++ -o "$tree/lib/kurvo/Kurvo.exe" "$WORK/main.cpp" -L"$WORK" -lkurvo_gone
    rm "$WORK/libkurvo_gone.so"
    ! bash "$tree/install.sh" "$PREFIX" 2>"$WORK/refused.err" || fail "installed a Kurvo that cannot start"
    grep -q "lacks libkurvo_gone.so" "$WORK/refused.err" || fail "the missing library is not named: $(cat "$WORK/refused.err")"
    grep -qF "sudo apt-get install libkurvo-gone1" "$WORK/refused.err" ||
        fail "the packages to install are not named: $(cat "$WORK/refused.err")"
    [ ! -e "$PREFIX" ] || fail "something was placed: $(files_below "$PREFIX")" ;;
ReadOnlyFolder)
    [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root, to run the install as the user nobody"; exit 77; }
    install_build
    chmod 755 "$WORK" # the install is root's; its user may read it but not write it
    home=$WORK/home
    mkdir "$home"
    chown nobody: "$home"
    write_config "$FOLDER/Config.XML"
    cp "$FOLDER/Config.XML" "$WORK/defaults.xml"
    as_nobody() {
        (cd "$home" && timeout 60 setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
            env -u XDG_CONFIG_HOME HOME="$home" LD_PRELOAD="$KURVO_CHOOSE_EXIT" \
            ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
            KURVO_TEST_REPORT="$home/report" "$PREFIX/bin/kurvo") || fail "Kurvo.exe as nobody ended with $?"
    }
    own=$home/.config/kurvo/Config.XML
    # The first start reads the administrator's defaults and keeps them in the user's file.
    as_nobody
    "$PREFIX/bin/kurvo-cli" config "$WORK/defaults.xml" "$WORK/expected.xml"
    cmp -s "$own" "$WORK/expected.xml" || fail "the user's Config.XML is not the defaults written back"
    [ "$(stat -c %a "$home/.config/kurvo")" = 700 ] || fail "the user's kurvo folder is not private"
    # A change the user made survives the next start and exit; the folder's file stays as it was.
    sed -i 's|<MaxY>5</MaxY>|<MaxY>9</MaxY>|' "$own"
    cp "$own" "$WORK/changed.xml"
    as_nobody
    cmp -s "$own" "$WORK/changed.xml" || fail "the change in the user's Config.XML did not survive"
    cmp -s "$FOLDER/Config.XML" "$WORK/defaults.xml" || fail "the program folder's Config.XML changed"
    [ "$(files_below "$FOLDER" | tr ' ' '\n' | grep -c Config.XML)" = 1 ] ||
        fail "the program folder holds $(files_below "$FOLDER")" ;;
*)
    fail "usage: install_test.sh Tree | AgainAndUninstall | Archive | MissingLibrary | ReadOnlyFolder" ;;
esac
echo "PASS: $1"
