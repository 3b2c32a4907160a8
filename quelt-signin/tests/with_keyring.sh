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
dbus-run-session -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
