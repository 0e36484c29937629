#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pardolin need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # run: the metric-compatible fonts the layout is designed with
    fonts-liberation
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev libgcrypt20-dev
    desktop-file-utils appstream
    # packaging: CPack's dependency lookup
    dpkg-dev
    # fuzzing
    clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
fi
echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
