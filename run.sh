#!/usr/bin/env bash
# Installs what is missing, builds Kestrix optimised and starts it with the given arguments.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
kx_install_packages
kx_build "$kx_root/build/release" Release -DKX_TESTS=OFF
exec "$kx_root/build/release/kestrix" "$@"
