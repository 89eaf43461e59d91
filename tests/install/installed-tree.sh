# Checks of an installed Orbisco tree, shared by the install test and the package check.
# Each function prints what is wrong and returns non-zero.

# check_file_list ROOT EXPECTED: the regular files under ROOT are exactly those EXPECTED
# lists (one path a line, relative to ROOT).
check_file_list() {
    local actual
    actual=$(cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
    if ! diff -u <(LC_ALL=C sort "$2") <(printf '%s\n' "$actual"); then
        echo "the installed files differ from $2 (- expected, + installed)"
        return 1
    fi
}

# check_runs PREFIX VERSION: orbisco-cli answers --version, and the desktop entry's command
# starts the desktop program offscreen, which shows its window and ends with status 0.
check_runs() {
    local prefix=$1 version=$2 out entry exec_line
    out=$("$prefix/bin/orbisco-cli" --version) || { echo "orbisco-cli --version failed"; return 1; }
    [[ $out == "orbisco-cli $version" ]] || { echo "orbisco-cli --version said: $out"; return 1; }
    out=$("$prefix/bin/orbisco" --version) || { echo "orbisco --version failed"; return 1; }
    [[ $out == "Orbisco $version" ]] || { echo "orbisco --version said: $out"; return 1; }

    entry="$prefix/share/applications/io.github.orbisco.Orbisco.desktop"
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    [[ -n $exec_line ]] || { echo "no Exec line in $entry"; return 1; }
    # The menu's command, found on a PATH that leads to this tree only. The settings go to a
    # folder of the test's own.
    local home
    home=$(mktemp -d)
    if ! (cd "$home" && PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" XDG_CONFIG_HOME="$home" \
          XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
          sh -c "$exec_line --quit-after-start" >"$home/log" 2>&1); then
        echo "the desktop entry's command '$exec_line' did not start and quit cleanly:"
        cat "$home/log"
        rm -rf "$home"
        return 1
    fi
    rm -rf "$home"
}

# check_icons PREFIX: the desktop entry's icon is installed in hicolor, each PNG has the
# size of its folder.
check_icons() {
    local prefix=$1 icon png size dims bad=0
    icon=$(sed -n 's/^Icon=//p' "$prefix/share/applications/io.github.orbisco.Orbisco.desktop")
    [[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] ||
        { echo "icon $icon has no scalable form"; bad=1; }
    for png in "$prefix"/share/icons/hicolor/*x*/apps/"$icon".png; do
        [[ -f $png ]] || { echo "icon $icon has no PNG form"; return 1; }
        size=${png#"$prefix"/share/icons/hicolor/}
        size=${size%%/*}
        dims=$(file -b "$png")
        if [[ $dims != "PNG image data, ${size/x/ x }, "* ]]; then
            echo "$png: $dims"
            bad=1
        fi
    done
    return $bad
}

# check_man_pages DIR: the man pages orbisco(1) and orbisco-cli(1) in DIR (plain or
# gzipped) render with man -l, and groff finds nothing to warn about.
check_man_pages() {
    local name page found warnings bad=0
    for name in orbisco orbisco-cli; do
        found=0
        for page in "$1/$name.1" "$1/$name.1.gz"; do
            [[ -f $page ]] || continue
            found=1
            warnings=$(zcat -f "$page" | groff -man -ww -z 2>&1)
            [[ -z $warnings ]] || { echo "$page: $warnings"; bad=1; }
            if ! LC_ALL=C MANWIDTH=80 man -l "$page" 2>&1 | grep -q "^NAME"; then
                echo "man -l $page does not render"
                bad=1
            fi
        done
        ((found)) || { echo "no man page $name.1 in $1"; bad=1; }
    done
    return $bad
}

# check_completion_found PREFIX: bash-completion's loader finds the orbisco-cli completion
# in the tree's share folder.
check_completion_found() {
    local loader=/usr/share/bash-completion/bash_completion out
    [[ -f $loader ]] || { echo "bash-completion is not installed"; return 1; }
    out=$(XDG_DATA_DIRS="$1/share" BASH_COMPLETION_USER_DIR=/nonexistent bash -c \
          ". $loader; __load_completion orbisco-cli && complete -p orbisco-cli" 2>&1)
    [[ $out == *"-F _orbisco_cli orbisco-cli"* ]] ||
        { echo "bash-completion does not find the completion: $out"; return 1; }
}
