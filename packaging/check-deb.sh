#!/usr/bin/env bash
# check-deb.sh DEB [CACHE]: installs the Debian package with apt into a throw-away Debian 12
# root made by debootstrap, then runs kurvo-cli render and kurvo from the PATH there as an
# ordinary user, whose settings must land in their own configuration folder. CACHE keeps the
# downloaded base packages for the next run. Needs root, debootstrap and the network to the
# Debian mirror this machine's apt uses.
set -euo pipefail
deb=$(realpath "$1")
cache=${2:+$(realpath -m "$2")}
root=$(mktemp -d /var/tmp/kurvo-check.XXXXXX)
chmod 755 "$root" # apt in the root downloads as its own user
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
fail() {
    echo "check: FAIL: $*" >&2
    exit 1
}

mirror=$({ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
    sed -n -e 's/^URIs: *\(http[^ ]*debian\)\/*$/\1/p' -e 's/^deb \(http[^ ]*debian\)\/* bookworm .*/\1/p' |
    head -1)
mirror=${mirror:-http://deb.debian.org/debian}
echo "check: debootstrap bookworm from $mirror"
[ -z "$cache" ] || mkdir -p "$cache"
debootstrap --variant=minbase ${cache:+--cache-dir="$cache"} bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
    { tail -20 "$root.log"; fail "debootstrap"; }
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc" # the programs find their folder through /proc/self/exe
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

echo "check: apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/$(basename "$deb")" >/dev/null ||
    fail "apt-get install"
for program in kurvo kurvo-cli; do
    echo "check: $(in_root sh -c "command -v $program") -> $(in_root readlink -f "/usr/bin/$program")"
done

# As a user of the machine: the program folder is not theirs to write.
in_root useradd -m tester
as_tester() { chroot --userspec=tester:tester "$root" env -i PATH=/usr/bin:/bin HOME=/home/tester "$@"; }
as_tester sh -c 'cd && kurvo-cli render plot.bmp' || fail "kurvo-cli render"
[ "$(head -c 2 "$root/home/tester/plot.bmp")" = BM ] || fail "kurvo-cli render wrote no BMP file"
echo "check: kurvo-cli render wrote a $(stat -c %s "$root/home/tester/plot.bmp")-byte BMP file"

# Kurvo comes up offscreen and ends on SIGTERM as on Exit, writing the user's Config.XML.
status=0
as_tester env QT_QPA_PLATFORM=offscreen timeout --preserve-status -s TERM 5 kurvo >"$root/kurvo.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$root/kurvo.out"; fail "kurvo ended with status $status"; }
[ -s "$root/home/tester/.config/kurvo/Config.XML" ] || fail "no Config.XML in ~/.config/kurvo"
[ ! -e "$root/usr/lib/kurvo/Config.XML" ] || fail "Config.XML written into the program folder"
echo "check: kurvo ran offscreen for 5 s, ended on SIGTERM, wrote ~/.config/kurvo/Config.XML"
echo "check: PASS"
