#!/usr/bin/env bash
# The one list of Debian packages Tavlen builds, runs and tests with.
# Installs only what is missing; safe to run again.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-16 libclang-rt-16-dev
  # window and web view
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # containers, compression, crypto, network
  libzip-dev zlib1g-dev libbrotli-dev libssl-dev libcurl4-openssl-dev
  # the account token in the desktop's Secret Service (the keyring daemon runs in tests)
  libsecret-1-dev gnome-keyring
  # PDF, images, fonts, text
  libqpdf-dev libpng-dev libjpeg62-turbo-dev libtiff-dev
  # printing HTML to PDF (headless Chromium), and the tools the PDF tests check with
  chromium qpdf poppler-utils x11-utils
  libfontconfig-dev libfreetype-dev libharfbuzz-dev
  libhunspell-dev hunspell-en-us hunspell-en-gb libicu-dev
  # spelling tests: the hunspell CLI to agree with, a German pack to install
  hunspell hunspell-de-de
  nlohmann-json3-dev
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth webkit2gtk-driver libxml2-utils zip unzip python3 openssl
  # the sections reading check compares page setup and headers with python-docx
  python3-docx
  # the compound-file comparisons (tests/corpus): olefile reads, gsf and Calc build fixtures
  python3-olefile libgsf-bin libreoffice-calc-nogui
  # the list labels comparison (tests/corpus/list_labels.py) has Writer print Word files as text
  libreoffice-writer-nogui
  dbus-x11 at-spi2-core
  fonts-dejavu-core fonts-liberation2
  # the metric-compatible faces for Word's Calibri and Cambria; hb-subset and ttx to compare subsets
  fonts-crosextra-carlito fonts-crosextra-caladea libharfbuzz-bin fonttools
  # the page's own body face (Noto Sans), embedded at build time
  fonts-noto-core
  # Chinese, Japanese and Korean text: faces for SimSun, YaHei, DengXian, MS Mincho and their kin
  fonts-noto-cjk
  # the built-in citation styles and locales, embedded at build time
  citation-style-language-styles citation-style-language-locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Node.js (front-end tests) comes from the machine when it has one; Debian's otherwise.
if ! command -v node >/dev/null 2>&1; then
  ${SUDO:-} apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
