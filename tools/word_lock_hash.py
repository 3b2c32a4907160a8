#!/usr/bin/env python3
"""Word's password hash for a document lock, written plainly with hashlib, to check the page's.

Reads lines "algorithm<TAB>spins<TAB>salt-base64<TAB>password-json" on stdin and prints one
base64 hash per line.
"""
import base64
import hashlib
import json
import sys

NAMES = {"SHA-1": "sha1", "SHA-256": "sha256", "SHA-384": "sha384", "SHA-512": "sha512"}


def word_hash(password: str, salt: bytes, algorithm: str, spins: int) -> str:
    name = NAMES[algorithm]
    h = hashlib.new(name, salt + password.encode("utf-16-le")).digest()
    for n in range(spins):
        h = hashlib.new(name, h + n.to_bytes(4, "little")).digest()
    return base64.b64encode(h).decode("ascii")


def main() -> None:
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line:
            continue
        algorithm, spins, salt, password = line.split("\t", 3)
        print(word_hash(json.loads(password), base64.b64decode(salt), algorithm, int(spins)))


if __name__ == "__main__":
    main()
