#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every command `PROGRAM --help` lists and every option it or
# `PROGRAM COMMAND --help` prints must be in the manual page, so the page
# cannot fall behind the programs.
#   tests/share/man_pages_test.sh PROGRAM MAN_PAGE
set -euo pipefail
binary=$1
page=$2
name=$(basename "$page")
program=$(basename "$binary")
# The page as text: roff's \- is a plain minus, font changes go.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(en/-/g' "$page")
has() { grep -q -E -- "(^|[^A-Za-z0-9-])$1([^A-Za-z0-9-]|$)" <<<"$text"; }

missing=0
commands=$("$binary" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
for option in $("$binary" --help | grep -o -E -- '--[a-zA-Z][a-zA-Z0-9-]*' | sort -u); do
  if ! has "$option"; then
    echo "man-pages: $name lacks $option (printed by '$program --help'); add it to share/man/$name" >&2
    missing=1
  fi
done
for command in $commands; do
  if ! grep -q -E "^\.(TP|B|BI|BR|SS)?.*\b$command\b" <<<"$text" || ! has "$command"; then
    echo "man-pages: $name lacks the command $command; add it to share/man/$name" >&2
    missing=1
  fi
  for option in $("$binary" "$command" --help | grep -o -E -- '--[a-zA-Z][a-zA-Z0-9-]*' | sort -u); do
    if ! has "$option"; then
      echo "man-pages: $name lacks $option (printed by '$program $command --help'); add it to share/man/$name" >&2
      missing=1
    fi
  done
done
# groff is the judge of the roff itself, where it is installed.
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1 || true)
  if [[ -n "$warnings" ]]; then
    echo "man-pages: groff warns about $name:" >&2
    echo "$warnings" >&2
    missing=1
  fi
fi
exit "$missing"
