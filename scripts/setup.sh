#!/usr/bin/env bash
# Installs whatever the build needs and is missing (Debian packages), then configures and
# builds everything with the default preset.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libicu-dev libxml2-dev libsqlite3-dev zlib1g-dev libasio-dev
          libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
          libcairo2-dev libpango1.0-dev fonts-wqy-microhei libcups2-dev libcpp-httplib-dev
          poppler-utils chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi

cmake --preset default >/dev/null
cmake --build --preset default
