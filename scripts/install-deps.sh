#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need,
# but only when one of them is missing.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config git
qt6-base-dev qt6-translations-l10n qcoro-qt6-dev libsecret-1-dev libicu-dev
openssh-client openssh-server libpam-wrapper gnome-keyring dbus
libgtest-dev libgmock-dev libbenchmark-dev
clang libclang-rt-14-dev clang-format
fonts-noto-cjk procps locales
xvfb openbox xdotool x11-utils"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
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
