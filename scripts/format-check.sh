#!/usr/bin/env bash
# Checks that every C++ file of the repository is as clang-format (.clang-format
# at the top) would write it; names each file that is not and exits 1.
# CLANG_FORMAT names another binary (default: clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" > /dev/null || { echo "$clang_format not found" >&2; exit 2; }

unformatted=()
while IFS= read -r -d '' file; do
  if ! "$clang_format" --style=file --dry-run --Werror "$file" > /dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files -z -- '*.cpp' '*.hpp')

if ((${#unformatted[@]})); then
  printf 'not formatted: %s\n' "${unformatted[@]}" >&2
  echo "${#unformatted[@]} file(s); see the changes with: $clang_format --style=file FILE | diff FILE -" >&2
  exit 1
fi
echo "all C++ files formatted"
