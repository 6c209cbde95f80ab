#!/usr/bin/env bash
# Installs the Debian packages that building and testing mirvo need (clang
# and its sanitizer and fuzzing runtime for scripts/sanitize.sh and fuzz.sh).
# With --deb, also what building and checking the Debian package needs
# (scripts/deb.sh), autopkgtest for the package's own test among them.
# Safe to run again: it asks apt only for what is missing. Installing needs
# root; run by another user it goes through sudo.
set -euo pipefail
pkgs=(g++ cmake make libgtest-dev libncurses-dev tmux clang libclang-rt-14-dev)
pkgs+=(groff-base)  # man page lint
case "${1:-}" in
  "") ;;
  --deb) pkgs+=(dpkg-dev debhelper bash-completion lintian man-db autopkgtest) ;;
  *)
    echo "usage: $0 [--deb]" >&2
    exit 1
    ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  # Installing needs root: another user goes through sudo when it is there.
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "$0: installing packages needs root, and sudo is not installed." >&2
      echo "As root, run: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "installing: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
