#!/usr/bin/env bash
# Installs what is missing, builds Pardolin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
app=build/default/app/pardolin
if [ -x "$app" ]; then
    exec "$app"
fi
echo "run: built everything; the window program ($app) is not part of this build yet."
