#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the launcher needs.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential g++ cmake ninja-build pkg-config git ca-certificates \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libcurl4-openssl-dev libssl-dev libzstd-dev zstd libzip-dev zip unzip \
  libfmt-dev nlohmann-json3-dev libqrcodegencpp-dev libqrcodegen-dev \
  libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev libxtst-dev \
  clang-16 libclang-rt-16-dev \
  python3 curl nginx libbrotli-dev brotli xvfb xauth x11-utils librsvg2-bin zbar-tools imagemagick \
  chromium
# The page tests run under node with npm (jsdom, and playwright-core driving
# the chromium above: it never downloads a browser of its own); an image that
# already has a newer node (with its own npm) keeps it.
if ! command -v npm >/dev/null 2>&1; then
  $SUDO apt-get install -y --no-install-recommends nodejs npm
fi
