#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Qt test program with a private XDG_RUNTIME_DIR under $TMPDIR (else
# /tmp), removed afterwards: without one Qt makes $TMPDIR/runtime-USER and
# leaves it behind.
#   tests/ui/with_runtime_dir.sh PROGRAM [ARGUMENTS]
set -uo pipefail
runtime=$(mktemp -d "${TMPDIR:-/tmp}/qvl-runtime-XXXXXX") || exit 1
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime "$@"
