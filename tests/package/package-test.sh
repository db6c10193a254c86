#!/bin/sh
# The Debian package as a user gets it: built from this build tree by
# scripts/package.sh, checked with dpkg-deb, lintian, desktop-file-validate and
# appstreamcli, installed, its program started from where the package put it, and
# removed again.
#
# It installs the package for real (apt-get install, then apt-get purge) only as
# root with CI set, on a machine that is thrown away afterwards; anywhere else it
# unpacks the package into a temporary directory and runs the program from there.
#   package-test.sh <build tree> <version> <application id> <built program> <picture-match>
set -eu
build=$1
version=$2
app_id=$3
built_program=$4
picture_match=$5
source=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d "${TEST_ROOT:-${TMPDIR:-/tmp}}/package.XXXXXX")
installed=""
window_pid=""
xvfb_pid=""
stop() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    stop "$window_pid"
    stop "$xvfb_pid"
    if [ -n "$installed" ]; then
        apt-get purge -y -q -o DPkg::Lock::Timeout=300 rerazidevara >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() {
    echo "== $*"
}

arch=$(dpkg --print-architecture)
name=rerazidevara_${version}_${arch}.deb

step "build the package"
"$source/scripts/package.sh" "$build" "$work/out" >"$work/package.out" 2>"$work/package.log" ||
    { cat "$work/package.log" >&2; fail "scripts/package.sh failed"; }
# The path is all of standard output, so that deb=$(scripts/package.sh) holds it.
deb=$(cat "$work/package.out")
[ "$deb" = "$work/out/$name" ] || fail "package.sh printed '$deb', not only the path of $name"
[ -f "$deb" ] || fail "no $deb"
echo "$name: $(wc -c <"$deb") bytes"

step "dpkg-deb --info"
dpkg-deb --info "$deb" >"$work/info"
field() {
    dpkg-deb --field "$deb" "$1"
}
[ "$(field Package)" = rerazidevara ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
# What the program starts, the font of its texts and the Wayland plugin, then what
# dpkg-shlibdeps found in the binary.
for needed in "openssh-client" "fonts-noto-cjk |" "qt6-translations-l10n" "qt6-wayland" "libc6 (" "libqt6core6 (" "libqt6widgets6 (" \
    "libqt6gui6 (" "libsecret-1-0 ("; do
    case "$depends" in
    *"$needed"*) ;;
    *) fail "Depends lacks $needed: $depends" ;;
    esac
done
case "$(field Recommends)" in
gnome-keyring*keepassxc*) ;;
*) fail "Recommends names no Secret Service provider: $(field Recommends)" ;;
esac

step "dpkg-deb --contents"
dpkg-deb --contents "$deb" >"$work/contents"
# Every file, and nothing else: no test, no build tree, no stray install rule.
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort >"$work/files"
{
    echo ./usr/bin/rerazidevara
    echo ./usr/lib/rerazidevara/rerazidevara-askpass
    echo "./usr/share/applications/$app_id.desktop"
    echo ./usr/share/doc/rerazidevara/changelog.gz
    echo ./usr/share/doc/rerazidevara/copyright
    for size in 16 22 24 32 48 64 128 256; do
        echo "./usr/share/icons/hicolor/${size}x${size}/apps/rerazidevara.png"
    done
    echo ./usr/share/icons/hicolor/scalable/apps/rerazidevara.svg
    echo ./usr/share/man/man1/rerazidevara.1.gz
    echo "./usr/share/metainfo/$app_id.metainfo.xml"
} | sort >"$work/expected"
diff -u "$work/expected" "$work/files" >&2 || fail "the package holds other files than expected"
awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' "$work/contents" >&2 ||
    fail "files not owned by root"

step "lintian"
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian" >&2; fail "lintian"; }
grep -v '^running with root privileges' "$work/lintian" || true

if [ "$(id -u)" -eq 0 ] && [ -n "${CI:-}" ]; then
    step "apt-get install ./$name"
    export DEBIAN_FRONTEND=noninteractive
    installed=yes
    apt-get install -y -q -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; fail "apt-get install"; }
    [ "$(dpkg-query -W -f='${Status} ${Version}' rerazidevara)" = "install ok installed $version" ] ||
        fail "dpkg does not list rerazidevara $version as installed"
    root=""
else
    step "dpkg-deb -x (not root with CI set: nothing is installed)"
    root=$work/root
    dpkg-deb -x "$deb" "$root"
fi
program=$root/usr/bin/rerazidevara
helper=$root/usr/lib/rerazidevara/rerazidevara-askpass
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml

step "no build or source tree paths in the installed files"
for tree in "$build" "$source"; do
    if grep -rlF "$tree" "$program" "$helper" "$root/usr/share/applications/$app_id.desktop" \
        "$metainfo" "$root/usr/share/doc/rerazidevara/copyright"; then
        fail "installed files name $tree"
    fi
done

step "the askpass helper"
# ssh waits on it at every login with a password or pass-phrase: none of the
# program's libraries may come with it.
needed=$(readelf -d "$helper" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | xargs)
case " $needed " in
*" libQt"* | *" libglib"* | *" libgio"* | *" libsecret"* | *" libgobject"*)
    fail "the askpass helper loads $needed"
    ;;
esac
echo "the askpass helper loads $needed"
# The program finds it by this path from its own directory.
grep -qaF "../lib/rerazidevara/rerazidevara-askpass" "$program" ||
    fail "the program does not name ../lib/rerazidevara/rerazidevara-askpass"
[ "$(cd "$(dirname "$program")/../lib/rerazidevara" && pwd)/rerazidevara-askpass" = "$helper" ] ||
    fail "../lib/rerazidevara from the program is not where the helper is"
# Without the program's channel it hands over to the program it was given, which
# answers from the keyring: a stand-in here shows what it was started with.
printf '#!/bin/sh\necho "$@"\n' >"$work/program"
chmod 0700 "$work/program"
request=askpass-$(cat /proc/sys/kernel/random/uuid)
handed=$(env -u RERAZIDEVARA_ASKPASS_CHANNEL RERAZIDEVARA_ASKPASS_REQUEST="$request" \
    "$helper" "$work/program" "Enter passphrase:") || fail "the helper did not hand over"
[ "$handed" = "--askpass Enter passphrase:" ] || fail "the helper handed over with '$handed'"
# A channel that is not there answers nothing, and the helper says nothing.
if env RERAZIDEVARA_ASKPASS_CHANNEL="$work/no-channel" RERAZIDEVARA_ASKPASS_REQUEST="$request" \
    "$helper" "$work/program" "Password:" >"$work/refused.out" 2>&1; then
    fail "the helper answered without a channel"
fi
[ ! -s "$work/refused.out" ] || fail "the helper printed $(cat "$work/refused.out")"

step "desktop-file-validate, appstreamcli validate"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
# The two capitalisation hints cannot apply to Chinese text; --strict fails on
# every other remark, hints included.
appstreamcli validate --no-net --strict \
    --override=summary-first-word-not-capitalized=pedantic,description-first-word-not-capitalized=pedantic \
    "$metainfo" || fail "appstreamcli validate"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"
grep -qx "Exec=rerazidevara" "$desktop" || fail "the desktop entry does not start rerazidevara"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    fail "the desktop entry's icon $icon is not among the installed icons"
grep -q "<icon type=\"stock\">$icon</icon>" "$metainfo" || fail "the metadata names another icon than $icon"
if [ -n "$installed" ] && [ "$(command -v rerazidevara || true)" != /usr/bin/rerazidevara ]; then
    fail "the rerazidevara on PATH is not /usr/bin/rerazidevara"
fi

step "snapshot of the installed program"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --snapshot installed.png) \
    >"$work/snapshot.out" 2>"$work/snapshot.err" || { cat "$work/snapshot.err" >&2; fail "snapshot failed"; }
[ "$(cat "$work/snapshot.out")" = "Own-window snapshot saved" ] || fail "snapshot printed $(cat "$work/snapshot.out")"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$built_program" --snapshot "$work/built.png" \
    >/dev/null 2>&1 || fail "the built program's snapshot failed"
"$picture_match" "$work/built.png" "$work/installed.png" ||
    fail "the installed program draws another window than the built one"

step "WM_CLASS of the window under Xvfb against StartupWMClass"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
seconds=0
until [ -s "$work/display" ]; do
    [ "$seconds" -lt 60 ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 1
    seconds=$((seconds + 1))
done
display=":$(cat "$work/display")"
DISPLAY=$display DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$program" \
    >"$work/window.log" 2>&1 &
window_pid=$!
wm_class=""
seconds=0
while [ -z "$wm_class" ]; do
    [ "$seconds" -lt 60 ] || { cat "$work/window.log" >&2; fail "no window with a WM_CLASS appeared"; }
    sleep 1
    seconds=$((seconds + 1))
    for window in $(DISPLAY=$display xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
        wm_class=$(DISPLAY=$display xprop -id "$window" WM_CLASS 2>/dev/null |
            sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\2/p')
        [ -n "$wm_class" ] && break
    done
done
startup_wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ "$wm_class" = "$startup_wm_class" ] ||
    fail "the window's WM_CLASS class is '$wm_class', the desktop entry says '$startup_wm_class'"
echo "WM_CLASS class $wm_class"
stop "$window_pid"
window_pid=""
stop "$xvfb_pid"
xvfb_pid=""

if [ -n "$installed" ]; then
    step "apt-get purge rerazidevara"
    dpkg-query -L rerazidevara | sort >"$work/owned"
    apt-get purge -y -q -o DPkg::Lock::Timeout=300 rerazidevara >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; fail "apt-get purge"; }
    installed=""
    status=$(dpkg-query -W -f='${db:Status-Status}' rerazidevara 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "rerazidevara is still '$status'"
    while read -r path; do
        [ "$path" = /. ] && continue
        if [ -d "$path" ] && [ ! -L "$path" ]; then
            # Shared directories stay while another package still owns them.
            dpkg-query -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ] ||
                fail "the empty directory $path is left"
        elif [ -e "$path" ] || [ -L "$path" ]; then
            fail "$path is left after the purge"
        fi
    done <"$work/owned"
fi
echo "package test passed"
