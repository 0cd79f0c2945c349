# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for qvl: commands, each command's options (read from its
# --help, so they never fall behind), project files and directories.

_qvl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="new add list edit delete set update rebuild mirror pages prefs"
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
    return
  fi
  local command=${COMP_WORDS[1]}
  case $prev in
    --base-dir) mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
    --ca-file | --cookies) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
    --storage) mapfile -t COMPREPLY < <(compgen -W "single short long" -- "$cur"); return ;;
    --extract-email | --remove-unused | --keep-cookies) mapfile -t COMPREPLY < <(compgen -W "yes no" -- "$cur"); return ;;
    --quick)
      mapfile -t COMPREPLY < <(compgen -W "customize page-text-images page-all dir-text-images dir-all \
site-text-images site-all" -- "$cur")
      return ;;
    --levels | --days | --connections | --per-host | --timeout | --min-disk | --max-file-mb | --after | \
      --description | --include | --exclude | --user | --proxy | --url | --header | --delay | \
      --bandwidth | --user-agent)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    local options
    options=$("${COMP_WORDS[0]}" "$command" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*[a-z]=\?' | sort -u)
    case $command in
      # The help writes these as --no-CLASS.
      add | edit | mirror) options+=" --no-images --no-audio --no-video --no-java --no-activex --no-plugins --no-other" ;;
    esac
    options+=" --help"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    if [[ ${COMPREPLY[0]-} == *= ]]; then compopt -o nospace 2>/dev/null || true; fi
    return
  fi
  case $command in
    mirror) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
    prefs) ;;
    *)
      # Project files (either case of the extension) and directories to find them in.
      mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[Qq][Vv][Ll]' -- "$cur")
      compopt -o filenames 2>/dev/null || true
      ;;
  esac
}
complete -F _qvl qvl
