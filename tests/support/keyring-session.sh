#!/bin/sh
# Runs one test command in a private D-Bus session with a gnome-keyring of its own,
# unlocked with a throwaway password. Called by run-test.sh, which has already
# pointed HOME and the XDG directories into a temporary directory: the keyring's
# files and control socket land there, and neither the user's session bus nor the
# user's keyring is ever reached.
#   keyring-session.sh <test> [args...]
set -eu

fail() {
    echo "keyring-session.sh: $*" >&2
    exit 1
}

missing=""
for tool in dbus-run-session gnome-keyring-daemon; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -z "$missing" ] ||
    fail "cannot start the test keyring, missing:$missing (scripts/install-deps.sh installs them)"

# Only ever inside run-test.sh's temporary directory: outside it, gnome-keyring would
# find the user's own control socket and keyrings.
case "${TEST_ROOT:-}" in
/*) ;;
*) fail "run through run-test.sh --keyring, which provides a temporary HOME" ;;
esac
for dir in "$HOME" "${XDG_DATA_HOME:-}" "${XDG_RUNTIME_DIR:-}"; do
    case "$dir" in
    "$TEST_ROOT"/*) ;;
    *) fail "$dir lies outside the test's temporary directory $TEST_ROOT" ;;
    esac
done
unset GNOME_KEYRING_CONTROL

if [ "${1-}" != "--in-session" ]; then
    exec dbus-run-session -- "$0" --in-session "$@"
fi
shift

# With an empty password gnome-keyring would ask for one instead of creating the
# login collection. This one creates it, unlocked and as the default collection,
# and protects nothing: it is thrown away with the temporary directory. The daemon
# ends by itself when dbus-run-session closes the bus.
printf '%s' throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null ||
    fail "gnome-keyring-daemon could not create the test keyring"
export RERAZIDEVARA_TEST_PROVIDER=gnome-keyring
exec "$@"
