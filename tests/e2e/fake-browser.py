#!/usr/bin/env python3
"""The "system browser" of the account test: the desktop hands it the authorise address.

It first sends the program's listener a callback for some other attempt (which must change
nothing), then follows the address: the fake account site approves at once and redirects
back to the listener. What each page said is appended to $TAVLEN_FAKE_BROWSER_LOG.
"""
import os
import re
import sys
import urllib.request
from urllib.parse import parse_qs, urlsplit


def heading(url):
    try:
        with urllib.request.urlopen(url, timeout=20) as r:
            m = re.search(r"<h1>(.*?)</h1>", r.read().decode("utf-8", "replace"))
            return m.group(1) if m else "(no heading)"
    except Exception as e:  # the log says what went wrong; the test reads it
        return "failed: " + str(e)


def main():
    url = sys.argv[1]
    redirect = parse_qs(urlsplit(url).query).get("redirect", [""])[0]
    lines = []
    if redirect:
        lines.append("stray " + heading(redirect + "?code=stolen&state=another-attempt"))
    lines.append("signin " + heading(url))
    with open(os.environ["TAVLEN_FAKE_BROWSER_LOG"], "a") as log:
        log.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
