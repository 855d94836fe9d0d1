# Sourced by the tools/ scripts: installs the Debian packages a script needs.
#
#   qvhx_missing_packages PACKAGE...   sets QVHX_MISSING to those not installed
#   qvhx_install_packages NAME PACKAGE...
#       installs those missing. As root: apt-get update first, then apt-get install,
#       both waiting for the package lock (other installs may be running); answers 2
#       when apt-get fails. Not root: prints the apt-get line to run and answers 1.
#       NAME starts each line printed. Answers 0 when everything is installed.

qvhx_missing_packages() {
  QVHX_MISSING=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || QVHX_MISSING+=("$p")
  done
}

qvhx_install_packages() {
  local name=$1
  shift
  qvhx_missing_packages "$@"
  ((${#QVHX_MISSING[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "$name: missing packages; run as root:" >&2
    echo "  apt-get update && apt-get install -y ${QVHX_MISSING[*]}" >&2
    return 1
  fi
  echo "$name: installing ${QVHX_MISSING[*]}"
  apt-get update -qq -o DPkg::Lock::Timeout=300 || { echo "$name: apt-get update failed" >&2; return 2; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "${QVHX_MISSING[@]}" ||
    { echo "$name: apt-get cannot install ${QVHX_MISSING[*]}" >&2; return 2; }
}
