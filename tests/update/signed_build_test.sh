#!/usr/bin/env bash
# A publisher's whole way as the README gives it, on a copy of the sources whose project version
# is changed in its one place: two key pairs from kurvo-cli keygen, as a publisher has them while
# moving to a new key, the program configured with -DKURVO_UPDATE_PUBLIC_KEY="OLD;NEW" (the
# printed keys) and built, versions published with kurvo-cli publish and checked with kurvo-cli
# verify. The program built so, with no test override of its keys or its server, then
#   - shows the changed version in About, and the archive name and the metainfo carry it, as
#     do the Debian package, its changelog and manual pages in a build without self-update;
#   - refuses an older version signed by the old key (the server-error message, no review);
#   - takes a newer one signed by the new key end to end: login, review, download, hand-off,
#     and the updater swaps the files in and starts the new Kurvo.exe.
# The versions are 2.7.9, 2.7.8 and 2.7.10, which compare the other way round as texts.
#
# Only the program under test is built anew (the end-to-end driver, Kurvo's main window with
# the update dialogs): keygen, publish and verify are the kurvo-cli of the build under test,
# whose keys and version they do not depend on.
#
#   signed_build_test.sh SOURCE_DIR BUILD_TYPE SANITIZE
# The build uses CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set, else one per processor.
set -euo pipefail
SRC=$1 TYPE=$2 SANITIZE=$3
OWN=2.7.9 OLDER=2.7.8 NEWER=2.7.10

WORK=$(mktemp -d)
SERVER=
cleanup() {
    [ -z "$SERVER" ] || kill "$SERVER" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The sources, without any build folder in them, and the version changed where it is written.
mkdir "$WORK/src"
tar -C "$SRC" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$WORK/src" -xf -
sed -i "s/^project(Kurvo VERSION [0-9.]*/project(Kurvo VERSION $OWN/" "$WORK/src/CMakeLists.txt"
grep -q "^project(Kurvo VERSION $OWN " "$WORK/src/CMakeLists.txt" || fail "no project version to change"

# The update server, on a port the system picks.
ANSWERS=$WORK/answers
mkdir "$ANSWERS"
echo 'User logged in successfully!' >"$ANSWERS/checkuser.asp"
mkfifo "$WORK/server-input"
python3 "$SRC/tests/support/update_server.py" "$ANSWERS" "$WORK/requests.log" --base /kurvo/ \
    <"$WORK/server-input" >"$WORK/port" &
SERVER=$!
exec 3>"$WORK/server-input"
for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
PORT=$(head -n1 "$WORK/port")
[ -n "$PORT" ] || fail "the update server did not start"

# The publisher's old and new keys.
CLI=$KURVO_BIN_DIR/kurvo-cli
keygen() { # NAME: the public key keygen printed for NAME.key
    "$CLI" keygen "$WORK/$1.key" >"$WORK/$1.out"
    grep -Eq '^key id [0-9a-f]{16}$' "$WORK/$1.out" || fail "keygen printed no key id: $(cat "$WORK/$1.out")"
    sed -n 's/^KURVO_UPDATE_PUBLIC_KEY=//p' "$WORK/$1.out"
}
OLD_KEY=$(keygen old)
NEW_KEY=$(keygen new)

BUILD=$WORK/build
cmake -S "$WORK/src" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" -DKURVO_SANITIZE="$SANITIZE" \
    -DKURVO_UPDATE_PUBLIC_KEY="$OLD_KEY;$NEW_KEY" -DKURVO_UPDATE_BASE_URL="http://127.0.0.1:$PORT/kurvo/" \
    >"$WORK/configure.log" 2>&1 || { cat "$WORK/configure.log"; fail "the configuration with the keys failed"; }
cmake --build "$BUILD" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
    --target kurvo-update-driver >"$WORK/build.log" 2>&1 ||
    { tail -n 40 "$WORK/build.log"; fail "the build with the keys failed"; }

grep -q "<release version=\"$OWN\"" "$BUILD/packaging/$KURVO_APP_ID.metainfo.xml" ||
    fail "the metainfo does not carry $OWN"
grep -q "CPACK_PACKAGE_FILE_NAME \"kurvo-$OWN-linux-" "$BUILD/CPackConfig.cmake" ||
    fail "the archive is not named for $OWN"

# The Debian package's build, without self-update, takes it too: the package's version, its
# changelog and the manual pages, all written by the configuration, which is all it needs here.
DEB=$WORK/build-deb
cmake -S "$WORK/src" -B "$DEB" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" -DKURVO_SELF_UPDATE=OFF \
    -DKURVO_BUILD_TESTS=OFF >"$WORK/configure-deb.log" 2>&1 ||
    { cat "$WORK/configure-deb.log"; fail "the configuration of the Debian package failed"; }
grep -q "CPACK_PACKAGE_VERSION \"$OWN\"" "$DEB/CPackConfig.cmake" || fail "the Debian package is not $OWN"
[ "$(head -n1 "$DEB/packaging/debian/changelog")" = "kurvo ($OWN) stable; urgency=medium" ] ||
    fail "the changelog is not of $OWN"
for page in kurvo kurvo-cli; do
    head -n1 "$DEB/packaging/debian/$page.1" | grep -q " \"Kurvo $OWN\" " ||
        fail "the manual page $page.1 does not name $OWN"
done

# A program folder, with a blank in its name, and a release to publish.
FOLDER="$WORK/Kurvo program"
mkdir "$FOLDER" "$WORK/release"
cp "$KURVO_BIN_DIR/Kurvo.exe" "$CLI" "$FOLDER/"
echo -n 'the old readme' >"$FOLDER/Readme.txt"
cp "$SRC/tests/support/kurvo-standin.sh" "$WORK/release/Kurvo.exe"
echo -n 'the new readme' >"$WORK/release/Readme.txt"
publish() { # VERSION KEY_NAME KEY
    "$CLI" publish "$WORK/$2.key" "$1" "$WORK/release" "$ANSWERS" >/dev/null
    "$CLI" verify "$3" "$ANSWERS" "$1" >/dev/null || fail "verify refused $1"
}
update() { # the driver's exit status; its stderr in driver.err
    local status=0
    : >"$WORK/requests.log"
    "$BUILD/bin/kurvo-update-driver" "$FOLDER/" "$WORK/messages.txt" 2>"$WORK/driver.err" || status=$?
    echo "$status"
}
LOGIN="Login Success!|64|Login Successful, starting AutoUpdate!"

publish "$OLDER" old "$OLD_KEY"
status=$(update)
[ "$status" = 4 ] || fail "an older signed version was not refused (status $status): $(cat "$WORK/messages.txt")"
grep -q "About shows Version $OWN" "$WORK/driver.err" || fail "About does not show $OWN: $(cat "$WORK/driver.err")"
[ "$(head -n2 "$WORK/messages.txt")" = "$LOGIN"$'\n'"Server Error!|16|There is an error on the server!"$'\r' ] ||
    fail "no server error for $OLDER: $(cat "$WORK/messages.txt")"
! grep -q about.asp "$WORK/requests.log" || fail "the review of $OLDER was fetched"

publish "$NEWER" new "$NEW_KEY"
status=$(update)
[ "$status" = 0 ] || fail "the signed update ended with status $status: $(cat "$WORK/messages.txt" "$WORK/driver.err")"
for _ in $(seq 200); do [ -e "$FOLDER/started.txt" ] && break; sleep 0.1; done
[ -e "$FOLDER/started.txt" ] || fail "the new Kurvo.exe was not started"
cmp -s "$FOLDER/Kurvo.exe" "$WORK/release/Kurvo.exe" || fail "Kurvo.exe was not swapped in"
[ "$(cat "$FOLDER/Readme.txt")" = 'the new readme' ] || fail "Readme.txt was not swapped in"
for request in about.asp about.sig Kurvo.exe.bin Kurvo.exe.sig Readme.txt.bin Readme.txt.sig; do
    grep -q "GET /kurvo/$NEWER/$request " "$WORK/requests.log" || fail "$request was not fetched"
done

# The updater of a signed build checks each file's signature itself: a manifest and copies put in
# the folder by anything but the download (unsigned, or signed as another file) install nothing.
UPDATER=$BUILD/updater/KurvoUpdater.exe
[ -x "$UPDATER" ] || fail "no KurvoUpdater.exe in the signed build"
echo -n 'not the publisher'"'"'s readme' >"$WORK/forged.txt"
SIZE=$(stat -c %s "$WORK/forged.txt")
HASH=$(sha256sum "$WORK/forged.txt" | cut -d' ' -f1)
OTHER=$("$CLI" sign "$WORK/new.key" "$NEWER" Kurvo.exe "$WORK/forged.txt" | base64 -w0)
for signature in - "$OTHER"; do
    cp "$WORK/forged.txt" "$FOLDER/Readme.txt_u"
    printf 'Kurvo update manifest 1\nversion %s\nfile %s %s %s Readme.txt\nend\n' \
        "$NEWER" "$SIZE" "$HASH" "$signature" >"$FOLDER/.kurvo-update"
    rm -f "$FOLDER/started.txt"
    "$UPDATER" "$FOLDER" 2>"$WORK/updater.err" || fail "the updater failed: $(cat "$WORK/updater.err")"
    [ "$(cat "$FOLDER/Readme.txt")" = 'the new readme' ] || fail "a copy signed $signature was installed"
    [ ! -e "$FOLDER/Readme.txt_u" ] && [ ! -e "$FOLDER/.kurvo-update" ] ||
        fail "the forged update was not dropped: $(ls -a "$FOLDER")"
    grep -q "Readme.txt_u is not the file of the update to $NEWER" "$WORK/updater.err" ||
        fail "the updater did not say why: $(cat "$WORK/updater.err")"
done
echo "signed build: $OWN refused $OLDER, took $NEWER signed by its second key, and its updater no forged copy"
