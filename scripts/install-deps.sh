#!/bin/sh
# Installs the Debian packages of the sets named on the command line, but only
# those that are missing.
#   install-deps.sh run     what the program needs to run
#   install-deps.sh build   what building it and its package needs
#   install-deps.sh test    everything: build and run, the tests, the sanitizer and
#                           fuzzing pass, the benchmarks and the package checks
# Without a set it installs everything.
set -eu

RUN="openssh-client fonts-noto-cjk qt6-translations-l10n"

BUILD="build-essential cmake ninja-build pkg-config git
qt6-base-dev qcoro-qt6-dev libsecret-1-dev libicu-dev librsvg2-bin"

TEST="openssh-server libpam-wrapper gnome-keyring dbus
keepassxc libglib2.0-bin
libgtest-dev libgmock-dev
clang libclang-rt-14-dev clang-format procps locales
xvfb xauth openbox xdotool x11-utils
lintian appstream desktop-file-utils"

[ $# -eq 0 ] && set -- test
PACKAGES=""
for name in "$@"; do
    case "$name" in
    run) PACKAGES="$PACKAGES $RUN" ;;
    build) PACKAGES="$PACKAGES $BUILD" ;;
    test) PACKAGES="$PACKAGES $RUN $BUILD $TEST" ;;
    *)
        echo "install-deps.sh: unknown set $name (run, build or test)" >&2
        exit 2
        ;;
    esac
done

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        case " $missing " in
        *" $p "*) ;;
        *) missing="$missing $p" ;;
        esac
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
else
    echo "Missing packages. Please run as root:" >&2
    echo "  apt-get install -y$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086
$run apt-get update -q
# shellcheck disable=SC2086
$run apt-get install -y -q --no-install-recommends $missing
