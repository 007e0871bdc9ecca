#!/usr/bin/env bash
# Installs a built Corvane into a temporary prefix and uses it the way an application would:
# the CMake package (examples/consumer), the pkg-config file (pkgconfig-consumer.cpp), the
# library's SONAME and its exported symbols, and the QML module with examples/explorer when the
# build has them.
#
#   tests/packaging/check-install.sh <build-dir> [<source-dir>]
#
# The build must be up to date (cmake --build <build-dir>). CMAKE (cmake by default),
# CMAKE_GENERATOR and CXX (g++ by default) choose the tools. The prefix is removed on success
# and kept on failure, for a look at what was installed.
set -uo pipefail

build=$(cd "${1:?usage: check-install.sh <build-dir> [<source-dir>]}" && pwd)
source=$(cd "${2:-$(dirname "$0")/../..}" && pwd)
cmake=${CMAKE:-cmake}
ctest=${CTEST:-$(dirname "$(command -v "$cmake")")/ctest}
cxx=${CXX:-g++}
name=Corvane6
pc_name=corvane6
machine=$source/tests/data/machine.xml
here=$source/tests/packaging

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-packaging.XXXXXX")
prefix=$work/prefix
log=$work/log

fail() {
    echo "check-install: FAILED: $1" >&2
    shift
    for line in "$@"; do echo "check-install:   $line" >&2; done
    if [ -s "$log" ]; then
        echo "check-install: output of the failing step:" >&2
        tail -n 40 "$log" >&2
    fi
    echo "check-install: the install prefix and the builds are kept in $work" >&2
    exit 1
}

step() {
    echo "check-install: $1"
    : >"$log"
}

step "installing $build into $prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$log" 2>&1 ||
    fail "cmake --install did not succeed" \
         "Build first (cmake --build $build), then read the install error above."

library=$(find "$prefix" -name "lib$name.so.0" -print -quit)
[ -n "$library" ] || fail "no lib$name.so.0 below $prefix" \
    "The library must be installed with VERSION and SOVERSION, see src/CMakeLists.txt."
libdir=$(dirname "$library")
includedir=$prefix/include/$name

step "checking the installed headers"
[ -f "$includedir/corvane/corvane_export.h" ] && [ -f "$includedir/Corvane/Device" ] ||
    fail "$includedir lacks corvane/corvane_export.h or Corvane/Device" \
         "Public headers are installed by corvane_public_headers() in src/CMakeLists.txt."
internal=$(cd "$includedir" && find . -name '*_p.h' -o -path '*/ifaces/*' -o -path '*/backends/*')
[ -z "$internal" ] || fail "internal headers are installed:" "$internal" \
    "Only headers listed in corvane_public_headers() may be installed."
# Installed files must not point back into the source or build tree.
leaks=$(grep -rlF -e "$source/src" -e "$build" "$prefix" --include='*.cmake' --include='*.pc' --include='*.h')
[ -z "$leaks" ] || fail "installed files refer to the source or build tree:" "$leaks" \
    "Wrap such paths in \$<BUILD_INTERFACE:...> and give an \$<INSTALL_INTERFACE:...>."

export PKG_CONFIG_PATH=$libdir/pkgconfig
pkg-config --exists "$pc_name" 2>"$log" ||
    fail "pkg-config does not find $pc_name in $PKG_CONFIG_PATH" \
         "Is pkg-config installed (scripts/install-deps)? Is $pc_name.pc installed there?"
read -r -a cflags <<<"$(pkg-config --cflags "$pc_name")"
read -r -a libs <<<"$(pkg-config --libs "$pc_name")"

# All installed headers, lower-case and forwarding, must compile with the installed include path
# alone: a public header that includes an internal one breaks every application.
(cd "$includedir" && find . -type f | sed 's|^\./||' | sort | sed 's|.*|#include <&>|') \
    >"$work/all-headers.cpp"
"$cxx" -std=c++17 -fsyntax-only "${cflags[@]}" "$work/all-headers.cpp" >"$log" 2>&1 ||
    fail "the installed headers do not compile with the installed include path alone" \
         "A public header may include only Qt headers and other public headers."

step "checking the SONAME of $library"
objdump -p "$library" >"$log" 2>&1 || fail "objdump -p could not read $library" "Install binutils."
grep -Eq "^ *SONAME +lib$name\.so\.0$" "$log" ||
    fail "the SONAME of $library is not lib$name.so.0" \
         "Set OUTPUT_NAME $name and SOVERSION to the major version on the library target."

step "checking the exported symbols"
nm -D --defined-only -C "$library" >"$work/symbols" 2>"$log" ||
    fail "nm -D could not read $library" "Install binutils."
# The fake backend, the backend contracts and the private parts (classes named ...Private and
# nested Private classes) are internal. A symbol that only takes a private part as an argument,
# such as the protected DeviceInterface constructor, belongs to a public class and may stay.
grep -E 'Corvane::(Backends|Ifaces)::|Corvane::([A-Za-z0-9_]+::)*[A-Za-z0-9_]*Private(::|$)' \
    "$work/symbols" >"$log"
[ ! -s "$log" ] || fail "$library exports internal symbols (listed below)" \
    "The library is compiled with hidden visibility: only classes marked CORVANE_EXPORT are" \
    "exported. Remove CORVANE_EXPORT (or Q_DECL_EXPORT) from the internal classes named below."

step "building examples/consumer with find_package($name)"
"$cmake" -S "$source/examples/consumer" -B "$work/consumer" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$log" 2>&1 &&
    "$cmake" --build "$work/consumer" >>"$log" 2>&1 ||
    fail "examples/consumer does not build against $prefix" \
         "Check the installed package in $libdir/cmake/$name and the headers it includes."
grep -q "^${name}_DIR:PATH=$prefix/" "$work/consumer/CMakeCache.txt" ||
    fail "examples/consumer found a $name package outside $prefix" \
         "$(grep "^${name}_DIR" "$work/consumer/CMakeCache.txt")"
# ldd's output is read whole: with pipefail, grep -q leaving early would fail the pipe.
loads=$(ldd "$work/consumer/corvane-consumer")
grep -q "lib$name.so.0 => $libdir/" <<<"$loads" ||
    fail "corvane-consumer does not load lib$name from $libdir" "$(ldd "$work/consumer/corvane-consumer")"

step "running corvane-consumer on tests/data/machine.xml"
CORVANE_FAKEHW=$machine "$work/consumer/corvane-consumer" --replug /org/nembra/corvane/fakehw/acpi_BAT0 >"$work/consumer.out" 2>"$log" ||
    fail "corvane-consumer exited with an error"
diff -u "$here/consumer.expected" "$work/consumer.out" >"$log" ||
    fail "corvane-consumer printed something else than tests/packaging/consumer.expected (diff below)" \
         "If the change is intended (the example or tests/data/machine.xml changed), copy" \
         "$work/consumer.out to tests/packaging/consumer.expected."

step "building and running pkgconfig-consumer.cpp with pkg-config $pc_name"
"$cxx" -std=c++17 -o "$work/pkgconfig-consumer" "$here/pkgconfig-consumer.cpp" \
    "${cflags[@]}" "${libs[@]}" >"$log" 2>&1 ||
    fail "pkgconfig-consumer.cpp does not build with the flags of $pc_name.pc" \
         "cflags: ${cflags[*]}" "libs: ${libs[*]}"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir "$pc_name") CORVANE_FAKEHW=$machine \
    "$work/pkgconfig-consumer" >"$work/pkgconfig-consumer.out" 2>"$log" ||
    fail "pkgconfig-consumer exited with an error"
diff -u "$here/pkgconfig-consumer.expected" "$work/pkgconfig-consumer.out" >"$log" ||
    fail "pkgconfig-consumer printed something else than tests/packaging/pkgconfig-consumer.expected"

step "building and running the application test of examples/apptest against $prefix"
"$cmake" -S "$source/examples/apptest" -B "$work/apptest" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$log" 2>&1 &&
    "$cmake" --build "$work/apptest" >>"$log" 2>&1 ||
    fail "examples/apptest does not build against $prefix" \
         "It needs the installed headers <Corvane/FakeMachine> and <Corvane/Battery>."
"$ctest" --test-dir "$work/apptest" --output-on-failure >"$log" 2>&1 ||
    fail "the test of examples/apptest failed (its output below)"

# The QML module and the explorer, when the build has them (Qt Quick found at configure time).
if grep -q '^CORVANE_HAVE_QML:INTERNAL=ON$' "$build/CMakeCache.txt"; then
    qmldir=$(find "$prefix" -path '*/qt6/qml/Corvane/qmldir' -print -quit)
    [ -n "$qmldir" ] || fail "no qt6/qml/Corvane/qmldir below $prefix" \
        "The QML module is installed below Qt's QML import path layout, see src/qml/CMakeLists.txt."
    importpath=$(dirname "$(dirname "$qmldir")")
    plugin=$(dirname "$qmldir")/libcorvaneqml.so
    [ -f "$plugin" ] && [ -f "$(dirname "$qmldir")/corvaneqml.qmltypes" ] ||
        fail "the QML module in $(dirname "$qmldir") lacks its plugin or its type description"
    loads=$(ldd "$plugin")
    grep -q "lib$name.so.0 => $libdir/" <<<"$loads" ||
        fail "the QML plugin does not load lib$name from $libdir" "$(ldd "$plugin")" \
             "Its INSTALL_RPATH must lead from the module folder to the library folder."

    step "building examples/explorer against $prefix"
    "$cmake" -S "$source/examples/explorer" -B "$work/explorer" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$log" 2>&1 &&
        "$cmake" --build "$work/explorer" >>"$log" 2>&1 ||
        fail "examples/explorer does not build against $prefix"

    step "running corvane-explorer offscreen with the installed QML module"
    QT_QPA_PLATFORM=offscreen QML_IMPORT_PATH=$importpath \
        "$work/explorer/corvane-explorer" --machine "$machine" \
        --screenshot "$work/explorer.png" >"$work/explorer.out" 2>"$log" ||
        fail "corvane-explorer exited with an error" "Is $importpath the import path of the module?"
    if grep -E 'qrc:/|Error|unavailable|not installed' "$log" >/dev/null; then
        cat "$work/explorer.out" >>"$log"
        fail "corvane-explorer reported QML errors (below)"
    fi
fi

rm -rf "$work"
echo "check-install: all checks passed"
