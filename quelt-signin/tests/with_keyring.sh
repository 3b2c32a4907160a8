#!/bin/sh
# Runs a test binary with a keyring daemon of its own on a private session bus.
# Exit 77 (skipped) where the daemon or the bus runner is not installed.
command -v gnome-keyring-daemon >/dev/null 2>&1 && command -v dbus-run-session >/dev/null 2>&1 || {
  echo "gnome-keyring-daemon or dbus-run-session is not installed: the Secret Service test is skipped"
  exit 77
}
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
export TAVLEN_EXPECT_KEYRING=1
# The daemon goes on starting after it returns: the test begins once the service's name is
# owned on the bus (20 s at most), as on a desktop where it started with the session.
dbus-run-session -- sh -c '
  printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
  i=0
  while [ $i -lt 200 ] && ! dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    sleep 0.1
    i=$((i + 1))
  done
  "$@"' sh "$@"
