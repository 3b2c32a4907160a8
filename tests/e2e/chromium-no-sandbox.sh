#!/bin/sh
# The browser the PDF tests print with: Debian's Chromium. As root (CI runs so) Chromium will
# not start with its sandbox, so only here, and only as root, is it turned off; the program
# itself never turns it off.
b=/usr/lib/chromium/chromium
[ -x "$b" ] || b=$(command -v chromium)
if [ "$(id -u)" = 0 ]; then exec "$b" --no-sandbox "$@"; fi
exec "$b" "$@"
