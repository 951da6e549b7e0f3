#!/usr/bin/env bash
# Runs every benchmark in turn.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
"$here/load.sh"
"$here/stream.sh"
"$here/list-dir.sh"
