#!/usr/bin/env bash
# Fetches the page's heading face, Cinzel SemiBold (600), latin and latin-ext
# subsets as WOFF2, from the npm package @fontsource/cinzel, and puts them in
# ui/ with the SIL Open Font License beside them in third_party/cinzel/.
# The files are committed; run this only to fetch them again.
set -euo pipefail
cd "$(dirname "$0")/.."
VERSION=5.3.1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack --silent "@fontsource/cinzel@$VERSION" >/dev/null && tar xzf fontsource-cinzel-$VERSION.tgz)
files=$tmp/package/files
sha256sum -c - <<SUMS
61efc27ceb7d08bb841652fa8979c0b6833b92548b7f9544c07968a6c02f28e4  $files/cinzel-latin-600-normal.woff2
a5779eb98b5046090f99169b529743e356b452909295ad7db4cb70011e0425e0  $files/cinzel-latin-ext-600-normal.woff2
f5a242cf68ad6ebd0603b3359a74c593ca080318a681035be5296ba2c6b04ae6  $tmp/package/LICENSE
SUMS
cp "$files/cinzel-latin-600-normal.woff2" ui/cinzel-600-latin.woff2
cp "$files/cinzel-latin-ext-600-normal.woff2" ui/cinzel-600-latin-ext.woff2
mkdir -p third_party/cinzel
cp "$tmp/package/LICENSE" third_party/cinzel/OFL.txt
