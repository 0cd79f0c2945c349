#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The files that tie the program into a desktop, checked by the tools that
# desktops and software centres judge them with. Exits 77 (skipped) when the
# tool is not installed.
#   tests/share/desktop_files_test.sh desktop FILE.desktop
#   tests/share/desktop_files_test.sh metainfo FILE.metainfo.xml
#   tests/share/desktop_files_test.sh mime FILE.xml
set -euo pipefail
need() { command -v "$1" >/dev/null || { echo "desktop-files: $1 is not installed" >&2; exit 77; }; }
case $1 in
  desktop)
    need desktop-file-validate
    # The validator only warns on some faults; any output is a fault here.
    out=$(desktop-file-validate "$2" 2>&1) || { echo "$out" >&2; exit 1; }
    [[ -z "$out" ]] || { echo "$out" >&2; exit 1; }
    grep -q '^MimeType=application/x-quorvalen-project;$' "$2"
    grep -q '^Exec=quorvalen %f$' "$2"
    ;;
  metainfo)
    need appstreamcli
    # No network: the screenshot's address is where a release publishes it.
    appstreamcli validate --no-net --explain "$2"
    ;;
  mime)
    need update-mime-database
    root=$(mktemp -d "${TMPDIR:-/tmp}/qvl-mime-XXXXXX")
    trap 'rm -rf "$root"' EXIT
    mkdir -p "$root/packages"
    cp "$2" "$root/packages/"
    update-mime-database "$root" >/dev/null 2>&1
    grep -q -E '^[0-9]+:application/x-quorvalen-project:\*\.qvl$' "$root/globs2" ||
      { echo "desktop-files: *.QVL is not application/x-quorvalen-project" >&2; exit 1; }
    ;;
  *) echo "desktop-files: unknown check $1" >&2; exit 2 ;;
esac
