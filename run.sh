#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo installation and starts the expansion edition on it.
# Extra arguments go to the program (for example --screenshot FILE).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
demo=${KAO_DEMO_DIR:-$PWD/build/demo}
if [ ! -f "$demo/Set.ini" ]; then
  build/apps/kaotool demo "$demo" --overwrite
fi
if [ -x build/apps/kaoeditpk ]; then
  exec build/apps/kaoeditpk --home "$demo" "$@"
fi
# Until the browser window exists, show the demo through the command-line tool.
build/apps/kaotool paths --home "$demo" --edition pk
build/apps/kaotool info "$(build/apps/kaotool paths --home "$demo" --edition pk | sed -n 's/^main_m=//p')"
build/apps/kaotool list "$(build/apps/kaotool paths --home "$demo" --edition pk | sed -n 's/^main_m=//p')" | head -n 5
