#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo installation and starts the expansion edition on it.
# Extra arguments go to the program (for example --screenshot FILE). Without a display, the
# window is rendered once into build/screenshot.png instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
demo=${KAO_DEMO_DIR:-$PWD/build/demo}
if [ ! -f "$demo/Set.ini" ]; then
  build/apps/kaotool demo "$demo" --overwrite
fi
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  build/apps/kaoeditpk --home "$demo" --screenshot build/screenshot.png
  echo "No display here: the editor's window was rendered into build/screenshot.png"
  exit 0
fi
exec build/apps/kaoeditpk --home "$demo" "$@"
