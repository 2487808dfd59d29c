#!/usr/bin/env bash
# Installs every Debian package listed in scripts/deps.txt that is not installed yet.
# Does nothing (and needs no network) when all of them are present.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/deps.txt" | grep -v '^$')

# One query for the whole list: a query per package took most of a minute on a busy machine.
declare -A installed=()
while read -r pkg arch state; do
  [[ "$state" == "install ok installed" ]] || continue
  installed["$pkg"]=1
  installed["$pkg:$arch"]=1
done < <(dpkg-query -W -f='${Package} ${Architecture} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
if [[ "$(id -u)" != 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
