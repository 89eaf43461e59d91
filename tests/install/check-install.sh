#!/usr/bin/env bash
# Installs a build into a fresh prefix with `cmake --install` and checks that the tree is
# complete and runs from there.
# Usage: check-install.sh BUILD_DIR VERSION EXPECTED_FILES
set -uo pipefail
here=$(dirname "$0")
. "$here/installed-tree.sh"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }

status=0
check_file_list "$prefix" "$3" || status=1
check_runs "$prefix" "$2" || status=1
check_icons "$prefix" || status=1
check_man_pages "$prefix/share/man/man1" || status=1
check_completion_found "$prefix" || status=1
desktop-file-validate "$prefix/share/applications/io.github.orbisco.Orbisco.desktop" || status=1
exit $status
