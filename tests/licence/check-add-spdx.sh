#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/add-spdx on a small tree of its own: the licence line in the comment syntax of each
# language, after a "#!" line, files that have one and data files left alone, the executable
# bit kept, a second run that changes nothing, and --check that fails on a file without it.
#
#   tests/licence/check-add-spdx.sh <source-dir>
set -uo pipefail

source=$(cd "${1:?usage: check-add-spdx.sh <source-dir>}" && pwd)
script=$source/scripts/add-spdx
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-spdx.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree

failures=0
expect() { # expect <what> <command...>
    local what=$1
    shift
    if "$@"; then
        echo "check-add-spdx: ok: $what"
    else
        echo "check-add-spdx: FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}
line_is() { # line_is <file> <n> <text>
    [ "$(sed -n "$2p" "$tree/$1")" = "$3" ]
}

mkdir -p "$tree/src" "$tree/scripts" "$tree/data" "$tree/.ci"
printf '#include "a.h"\n' >"$tree/src/a.cpp"
printf '#ifndef A_H\n#define A_H\n#endif\n' >"$tree/src/a.h"
printf '%%{\n// scanner\n%%}\n' >"$tree/src/scanner.l"
printf 'cmake_minimum_required(VERSION 3.25)\n' >"$tree/CMakeLists.txt"
printf '#!/usr/bin/env bash\necho hello\n' >"$tree/scripts/run"
chmod +x "$tree/scripts/run"
printf '#!/usr/bin/env python3\nprint("x")\n' >"$tree/tool.py"
printf 'import QtQuick\nItem {}\n' >"$tree/src/View.qml"
printf '.TH X 1\n' >"$tree/x.1"
printf '// SPDX-License-Identifier: BSD-3-Clause\nint x;\n' >"$tree/src/licensed.cpp"
printf '<machine/>\n' >"$tree/data/machine.xml"
printf '#!/bin/sh\n' >"$tree/.ci/run"
# A mention of the identifier in a comment is not the line itself.
printf '// Adds "SPDX-License-Identifier: MIT" lines\nint y;\n' >"$tree/src/mention.cpp"

"$script" "$tree" >/dev/null || { echo "check-add-spdx: FAILED: add-spdx exited with an error" >&2; exit 1; }

expect "C++ source: // line first" line_is src/a.cpp 1 "// SPDX-License-Identifier: MIT"
expect "C++ source: its text follows" line_is src/a.cpp 2 '#include "a.h"'
expect "header: // line before the guard" line_is src/a.h 1 "// SPDX-License-Identifier: MIT"
expect "flex source: /* */ line first" line_is src/scanner.l 1 "/* SPDX-License-Identifier: MIT */"
expect "CMake: # line" line_is CMakeLists.txt 1 "# SPDX-License-Identifier: MIT"
expect "script: after the #! line" line_is scripts/run 2 "# SPDX-License-Identifier: MIT"
expect "script: #! line stays first" line_is scripts/run 1 "#!/usr/bin/env bash"
expect "script: still executable" test -x "$tree/scripts/run"
expect "Python: after the #! line" line_is tool.py 2 "# SPDX-License-Identifier: MIT"
expect "QML: // line" line_is src/View.qml 1 "// SPDX-License-Identifier: MIT"
expect "manual page: troff comment" line_is x.1 1 '.\" SPDX-License-Identifier: MIT'
expect "file with another licence line unchanged" \
    test "$(cat "$tree/src/licensed.cpp")" = "$(printf '// SPDX-License-Identifier: BSD-3-Clause\nint x;')"
expect "mention in a comment: line added" line_is src/mention.cpp 1 "// SPDX-License-Identifier: MIT"
expect "XML data unchanged" test "$(cat "$tree/data/machine.xml")" = "<machine/>"
expect "CI folder unchanged" test "$(cat "$tree/.ci/run")" = "#!/bin/sh"

cp -a "$tree" "$work/first"
"$script" "$tree" >/dev/null
expect "second run changes nothing" diff -r "$work/first" "$tree"
expect "--check passes on the tree" "$script" --check "$tree"

printf 'int z;\n' >"$tree/src/new.cpp"
"$script" --check "$tree" >/dev/null 2>"$work/check.err"
expect "--check fails on a file without the line" test $? -ne 0
expect "--check names the file" grep -q 'src/new.cpp' "$work/check.err"
expect "--check changes nothing" test "$(cat "$tree/src/new.cpp")" = "int z;"

# The script as one of the files it rewrites: a copy without the line, run on its own tree.
mkdir -p "$work/self/scripts"
grep -v 'SPDX-License-Identifier: MIT$' "$script" >"$work/self/scripts/add-spdx"
chmod +x "$work/self/scripts/add-spdx"
"$work/self/scripts/add-spdx" "$work/self" >"$work/self.out" 2>&1
expect "rewriting itself: runs to the end" grep -q 'added the licence line to 1 file' "$work/self.out"
expect "rewriting itself: gets the line" \
    test "$(sed -n 2p "$work/self/scripts/add-spdx")" = "# SPDX-License-Identifier: MIT"

[ "$failures" -eq 0 ] || exit 1
echo "check-add-spdx: all checks passed"
