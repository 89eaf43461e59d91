#!/usr/bin/env bash
# Checks the Debian package that scripts/package built: lintian reports no error, the
# package holds exactly the expected files under /usr and depends on the Qt libraries it
# links, and its unpacked tree runs.
# Usage: check-deb.sh DEB
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/installed-tree.sh"
deb=$1

status=0
fail() { echo "$*"; status=1; }

# lintian warns when run as root, which CI is; the tags are what counts.
lintian --fail-on error --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
    fail "lintian found errors in $deb"

version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[[ $(basename "$deb") == "orbisco_${version}_${arch}.deb" ]] || fail "$deb: not named orbisco_${version}_${arch}.deb"
# The libraries come from dpkg-shlibdeps, the window system plugins are named by hand.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for package in libqt6core6 libqt6widgets6 qt6-qpa-plugins; do
    grep -qx "$package" <<<"$depends" || fail "$deb does not depend on $package"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb failed"
# Everything sits under /usr, as in the install tree.
[[ $(ls -A "$root") == usr ]] || fail "$deb holds files outside /usr: $(ls -A "$root")"
check_file_list "$root/usr" "$here/files.txt" || status=1
check_runs "$root/usr" "$version" || status=1
check_icons "$root/usr" || status=1
check_man_pages "$root/usr/share/man/man1" || status=1
check_completion_found "$root/usr" || status=1
cmp -s "$root/usr/share/doc/orbisco/copyright" "$here/../../res/debian/copyright" ||
    fail "$deb: /usr/share/doc/orbisco/copyright is not the project's licence"
exit $status
