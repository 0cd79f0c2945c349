#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion offers qvl's commands, each command's options, option
# values, and project files; the zsh one names every option and parses.
#   tests/share/completions_test.sh QVL SHARE_DIR
set -euo pipefail
qvl=$1
share=$(realpath "$2")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qvl-completion-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/copies"
ln -s "$(realpath "$qvl")" "$scratch/bin/qvl"
touch "$scratch/site.QVL" "$scratch/notes.txt"
PATH=$scratch/bin:$PATH
# shellcheck source=/dev/null
source "$share/completions/qvl.bash"
cd "$scratch"

failed=0
offers() {  # expected words... -- command line (the last word is completed)
  local expected=() word
  while [[ $1 != -- ]]; do expected+=("$1"); shift; done
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qvl || { echo "completions: _qvl failed on '$*'" >&2; failed=1; }
  for word in "${expected[@]}"; do
    if [[ " ${COMPREPLY[*]} " != *" $word "* ]]; then
      echo "completions: '$*' does not offer $word (offers: ${COMPREPLY[*]})" >&2
      failed=1
    fi
  done
}
refuses() {  # word -- command line
  local word=$1
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qvl || { echo "completions: _qvl failed on '$*'" >&2; failed=1; }
  if [[ " ${COMPREPLY[*]} " == *" $word "* ]]; then
    echo "completions: '$*' offers $word" >&2
    failed=1
  fi
}
offers new update mirror prefs --version -- qvl ''
offers update -- qvl up
offers --connections --quiet --remove-unused= -- qvl update --
offers --no-images --no-external --levels -- qvl add site.QVL --
offers --per-host --proxy -- qvl prefs --p
refuses --levels -- qvl prefs --
offers single short long -- qvl new x.QVL --storage ''
offers site-all dir-all -- qvl add x.QVL u --quick ''
offers site.QVL copies -- qvl list ''
refuses notes.txt -- qvl list ''
offers copies -- qvl new x.QVL --base-dir ''

# The zsh completion lists the options itself: it must know every one.
for command in new add list edit delete set update rebuild mirror pages prefs; do
  # --no-CLASS stands for the --no- forms, which are checked one by one.
  for option in $(qvl "$command" --help | grep -o -E -- '--[a-zA-Z][a-zA-Z0-9-]*' | grep -v '[A-Z]' | sort -u); do
    if ! grep -q -F -e "'$option[" -e "'$option'" -e "'$option=" "$share/completions/_qvl"; then
      echo "completions: _qvl lacks $option (printed by 'qvl $command --help'); add it to share/completions/_qvl" >&2
      failed=1
    fi
  done
done
# scripts/install-deps brings zsh: without it the completion goes unparsed, and that is said.
if command -v zsh >/dev/null; then
  zsh -n "$share/completions/_qvl" || failed=1
else
  echo "completions: zsh is not installed, so _qvl was not parsed; run scripts/install-deps" >&2
  failed=1
fi
exit "$failed"
