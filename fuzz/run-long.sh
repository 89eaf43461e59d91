#!/usr/bin/env bash
# A longer fuzzing session: every harness for SECONDS seconds (default 600), all at once; the
# corpora in the build directory (see run.sh) keep what earlier runs found and grow further.
set -euo pipefail
exec "$(dirname "$0")/run.sh" "${1:-600}"
