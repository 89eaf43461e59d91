#!/usr/bin/env bash
# Runs atspi_check.py under Xvfb in a D-Bus session of its own, with the accessibility bus
# (at-spi2-core) started in it, so nothing of the user's desktop is touched.
#
#   run-atspi-check.sh ORBISCO ROM_DIR ROM_COUNT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${ORBISCO_ATSPI_INNER:-}" ]; then
    export ORBISCO_ATSPI_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi
runtime="$(mktemp -d)"
export XDG_RUNTIME_DIR="$runtime"
export NO_AT_BRIDGE=0
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
# The launcher ends by the kill: its status must not become the script's under set -e.
trap 'kill "$launcher" 2>/dev/null; wait "$launcher" 2>/dev/null || true; rm -rf "$runtime"' EXIT
# The registry starts with the bus; give pyatspi a bus to find before it asks.
for _ in $(seq 1 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done
status=0
"${ORBISCO_PYTHON:-/usr/bin/python3}" "$here/atspi_check.py" "$@" || status=$?
[ "$status" -eq 0 ] || echo "atspi_check.py ended with status $status" >&2
exit "$status"
