# Shared by scripts/run and scripts/test.
set -euo pipefail

VL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VL_JOBS=${VL_JOBS:-$(nproc)}

vl_log() { printf '==> %s\n' "$*" >&2; }

# Installs the packages named in the given list files that are missing.
vl_install_packages() {
  local wanted=() missing=() pkg
  for f in "$@"; do
    while read -r pkg; do
      pkg=${pkg%%#*}
      pkg=$(echo "$pkg" | xargs)
      [ -n "$pkg" ] && wanted+=("$pkg")
    done <"$f"
  done
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  vl_log "installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds one build folder: vl_build DIR [cmake options...]
vl_build() {
  local dir=$1
  shift
  cmake -S "$VL_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$VL_JOBS"
}

# Replaces the shell with the program at $1, started from its own folder, so
# it reads the config/ and assets/ beside it and keeps the user's files there
# (never in the source tree). The other arguments go to the program; a
# relative --profile or --qa-dump path still counts from the caller's folder.
vl_exec_program() {
  local exe=$1 a value_of=""
  shift
  local args=()
  for a in "$@"; do
    if [ -n "$value_of" ]; then
      if [ "$value_of" = path ] && [ -n "$a" ] && [ "${a:0:1}" != / ]; then a="$PWD/$a"; fi
      value_of=""
    else
      case "$a" in
      --profile | --qa-dump) value_of=path ;;
      --name | --color | --port) value_of=text ;;
      esac
    fi
    args+=("$a")
  done
  cd "$(dirname "$exe")"
  exec "./$(basename "$exe")" "${args[@]}"
}
