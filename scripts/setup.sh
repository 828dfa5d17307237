#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the launcher needs.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# nginx is only for the side-by-side benchmark, which runs its own instance on
# 127.0.0.1: the packaged service must not start (nor any other one installed
# here), so service starts are refused while the packages install.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod 755 /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get install -y --no-install-recommends \
  build-essential g++ cmake ninja-build pkg-config git ca-certificates clang-format \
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
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  $SUDO systemctl disable --now nginx >/dev/null 2>&1 || true
fi
