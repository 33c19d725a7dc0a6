#!/usr/bin/env bash
# Checks that every member function declared in core/KELVANE7.h is defined exactly
# once, in the file its declaration names, that only platform/ includes I/O headers, and that
# the folders include one another one way only.
# In a git checkout it looks at the files git tracks; in a tree without git (an export of one,
# such as git archive makes) at every file of the source folders.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

in_git=
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    in_git=1
fi
folders="bench cli control core dem fuzz geotiff grid platform sdts shade tests tools"
header=core/KELVANE7.h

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
        expected=$(grep -c -E '^\s+(explicit )?~?kelvane4\((NoRun)?\);' "$header")
    else
        expected=1
    fi
    if [ "$count" -ne "$expected" ] || [ "$where" != "$file" ]; then
        echo "kelvane4::$name: $count definition(s) in '${where//$'\n'/ }', declared as in $file"
        status=1
    fi
done < <(grep -E '^\s+[^/].*\(.*// [a-z]+/[A-Za-z0-9_]+\.cpp$' "$header")

# Every member function declaration carries the file that defines it.
unnamed=$(grep -n -E '^\s+[A-Za-z~].*\);' "$header" | grep -v -E '= delete;|// [a-z]+/[A-Za-z0-9_]+\.cpp$' || true)
if [ -n "$unnamed" ]; then
    echo "declarations without their file in $header:"
    echo "$unnamed"
    status=1
fi

io='#include <(cstdio|stdio\.h|iostream|fstream|termios\.h|unistd\.h|fcntl\.h|archive\.h|archive_entry\.h|png\.h|tiffio\.h)>'
outside=$(grep_sources -l "$io" 'cli/*' 'control/*' 'sdts/*' 'grid/*' 'dem/*' 'shade/*' 'geotiff/*' \
    'core/*')
if [ -n "$outside" ]; then
    echo "I/O headers outside platform/: $outside"
    status=1
fi

# Dependencies run one way, with no exception: cli/ -> control/ -> sdts/, grid/, dem/, shade/,
# geotiff/ -> core/ -> platform/. A folder includes its own files and those of the folders below
# it; sdts/, grid/, dem/, shade/ and geotiff/ stand side by side and include none of one another.
# platform/posix/ and platform/windows/ are platform/'s, and only platform/ includes them.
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
check_includes "platform/ includes a higher folder" \
    '#include "(cli|control|sdts|grid|dem|shade|geotiff|core)/' 'platform/*'
check_includes "core/ includes a higher folder" \
    '#include "(cli|control|sdts|grid|dem|shade|geotiff)/' 'core/*'
for sibling in sdts grid dem shade geotiff; do
    others=$(tr ' ' '\n' <<<"sdts grid dem shade geotiff" | grep -v -x "$sibling" | paste -s -d '|')
    check_includes "$sibling/ includes a higher folder or a sibling" \
        "#include \"(cli|control|$others)/" "$sibling/*"
done
check_includes "control/ includes cli/" '#include "cli/' 'control/*'
check_includes "a system form of platform/ included outside platform/" \
    '#include "platform/(posix|windows)/' 'cli/*' 'control/*' 'core/*' 'sdts/*' 'grid/*' \
    'dem/*' 'shade/*' 'geotiff/*'
# The patterns reach into the folders below platform/, so the Windows files are left out here.
found=$(grep_sources -n '#include "platform/windows/' 'platform/*' | grep -v '^platform/windows/' || true)
if [ -n "$found" ]; then
    echo "a Windows file included by a file that is not Windows only:"
    echo "$found"
    status=1
fi

# Every source file is built: the build lists its sources one by one, so a file left out of
# the lists would be left out silently (a test file) or show only as a link error.
for f in $(source_files 'cli/*.cpp' 'control/*.cpp' 'core/*.cpp' 'sdts/*.cpp' 'grid/*.cpp' \
    'dem/*.cpp' 'shade/*.cpp' 'geotiff/*.cpp' 'platform/*.cpp' 'tests/*.cpp'); do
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
