#!/usr/bin/env bash
# Checks that every member function declared in control/KELVANE7.h is defined exactly
# once, in the file its declaration names, and that only platform/ includes I/O headers.
# In a git checkout it looks at the files git tracks; in a tree without git (an export of one,
# such as git archive makes) at every file of the source folders.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

in_git=
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    in_git=1
fi
folders="bench cli control dem fuzz geotiff grid platform sdts shade tests tools"

# The source files that match each pattern ('*.cpp', 'cli/*'), one a line.
source_files() {
    if [ -n "$in_git" ]; then
        git ls-files -- "$@" | sort -u
        return
    fi
    local pattern
    for pattern in "$@"; do
        case "$pattern" in
            */*) [ -d "${pattern%%/*}" ] && find "${pattern%%/*}" -type f -name "${pattern#*/}" ;;
            *) for folder in $folders; do
                   [ -d "$folder" ] && find "$folder" -type f -name "$pattern"
               done ;;
        esac
    done | sort -u
}

# grep's options and pattern, then the patterns of the files to search.
grep_sources() {
    local options=$1 pattern=$2
    shift 2
    local files
    files=$(source_files "$@")
    [ -n "$files" ] || return 0
    # shellcheck disable=SC2086 # the file names hold no blanks
    grep $options -E "$pattern" $files || true
}

status=0
while IFS= read -r line; do
    file=$(sed -E 's|.*// ([a-z]+/[A-Za-z0-9_]+\.cpp)$|\1|' <<<"$line")
    decl=${line%%//*}
    name=$(sed -E 's/^.*[ *&~]([A-Za-z_][A-Za-z0-9_]*)\(.*$/\1/' <<<"${decl%%(*}(")
    case "$name" in
        kelvane4) pattern='^kelvane4::(~)?kelvane4\(' ;;
        *) pattern="^[^ /].* kelvane4::${name}\(" ;;
    esac
    where=$(grep_sources -l "$pattern" '*.cpp')
    count=$(grep_sources -h "$pattern" '*.cpp' | wc -l)
    if [ "$name" = kelvane4 ]; then
        expected=$(grep -c -E '^\s+(explicit )?~?kelvane4\((NoRun)?\);' control/KELVANE7.h)
    else
        expected=1
    fi
    if [ "$count" -ne "$expected" ] || [ "$where" != "$file" ]; then
        echo "kelvane4::$name: $count definition(s) in '${where//$'\n'/ }', declared as in $file"
        status=1
    fi
done < <(grep -E '^\s+[^/].*\(.*// [a-z]+/[A-Za-z0-9_]+\.cpp$' control/KELVANE7.h)

# Every member function declaration carries the file that defines it.
unnamed=$(grep -n -E '^\s+[A-Za-z~].*\);' control/KELVANE7.h | grep -v -E '= delete;|// [a-z]+/[A-Za-z0-9_]+\.cpp$' || true)
if [ -n "$unnamed" ]; then
    echo "declarations without their file in control/KELVANE7.h:"
    echo "$unnamed"
    status=1
fi

io='#include <(cstdio|stdio\.h|iostream|fstream|termios\.h|unistd\.h|fcntl\.h|archive\.h|archive_entry\.h|png\.h|tiffio\.h)>'
outside=$(grep_sources -l "$io" 'cli/*' 'control/*' 'sdts/*' 'grid/*' 'dem/*' 'shade/*' 'geotiff/*')
if [ -n "$outside" ]; then
    echo "I/O headers outside platform/: $outside"
    status=1
fi

# Dependencies run one way: cli/ -> control/ -> sdts/, grid/, dem/ -> platform/, with shade/
# (which cli/ alone uses) beside control/, above dem/. The readers and writers define the converter's members, so
# of control/ they see only its declaration (KELVANE7.h, run_result.h).
check_includes() {
    local what=$1 pattern=$2
    shift 2
    local found
    found=$(grep_sources -n "$pattern" "$@")
    if [ -n "$found" ]; then
        echo "$what:"
        echo "$found"
        status=1
    fi
}
check_includes "platform/ includes a higher folder" '#include "(cli|control|sdts|grid|dem|shade|geotiff)/' \
    'platform/*'
# The GeoTIFF writer sits beside the DEM writers: it sees the grid's facts and the platform.
check_includes "geotiff/ includes a higher or a sibling folder" \
    '#include "(cli|control|sdts|grid|shade)/' 'geotiff/*'
check_includes "shade/ includes a higher folder" '#include "(cli|control)/' 'shade/*'
check_includes "a lower folder includes cli/ or shade/" '#include "(cli|shade)/' 'control/*' \
    'sdts/*' 'grid/*' 'dem/*'
check_includes "sdts/, grid/ or dem/ includes more of control/ than the converter's declaration" \
    '#include "control/([^K]|K[^E]|run_result[^.])' 'sdts/*' 'grid/*' 'dem/*'

# Every source file is built: the build lists its sources one by one, so a file left out of
# the lists would be left out silently (a test file) or show only as a link error.
for f in $(source_files 'cli/*.cpp' 'control/*.cpp' 'sdts/*.cpp' 'grid/*.cpp' 'dem/*.cpp' \
    'shade/*.cpp' 'geotiff/*.cpp' 'platform/*.cpp' 'tests/*.cpp'); do
    case "$f" in
        tests/*) list=tests/CMakeLists.txt rel=${f#tests/} ;;
        *) list=CMakeLists.txt rel=$f ;;
    esac
    if ! grep -qE "(^|[[:space:]/])${rel//./\\.}([[:space:])]|\$)" "$list"; then
        echo "$f is not listed in $list"
        status=1
    fi
done

[ $status -eq 0 ] && echo "layout: every member in its file, I/O only in platform/, includes one way, every source built"
exit $status
