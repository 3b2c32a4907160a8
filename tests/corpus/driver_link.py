#!/usr/bin/env python3
"""Links a corpus or bench driver (one .cpp) against the Word library of a CMake build.

The Word library pulls in the citation engine, the compound-file reader and the picture
codecs, so every driver needs the same static libraries and system libraries; this is
the one place that lists them.

    driver_link.py SRC OUT BUILD_DIR [extra g++ flags...]
"""
import os
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
STATIC = ["quelt-docx/libquelt_docx.a", "quelt-cite/libquelt_cite.a", "quelt-embed/libquelt_embed.a",
          "quelt-container/libquelt_container.a", "quelt-json/libquelt_json.a"]
SYSTEM = ["libzip", "zlib", "icu-uc", "icu-i18n", "libtiff-4", "libpng", "libjpeg", "javascriptcoregtk-4.1"]


def link(src, out, build_dir, extra=()):
    libs = subprocess.run(["pkg-config", "--libs"] + SYSTEM, check=True, capture_output=True, text=True).stdout.split()
    subprocess.run(["g++", "-std=c++23", "-O2", "-I" + ROOT, "-I" + os.path.join(ROOT, "quelt-docx", "src"), src]
                   + [os.path.join(build_dir, lib) for lib in STATIC] + libs + ["-lcrypto", "-lpthread", "-o", out]
                   + list(extra), check=True)
    return out


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    link(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
