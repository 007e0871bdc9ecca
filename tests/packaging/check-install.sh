#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a built Corvane into a temporary /opt-like prefix and uses it the way an
# application and a user would: the CMake package (examples/consumer), the pkg-config file
# (pkgconfig-consumer.cpp), the library's SONAME and exported symbols, the QML module with
# examples/explorer when the build has them, the installed tool, its translations, manual page
# and completion, all without LD_LIBRARY_PATH or XDG_DATA_DIRS, and again after the prefix is
# moved. Then it builds the Debian packages with scripts/package and checks their contents,
# their control data and lintian's verdict, which it prints.
#
#   tests/packaging/check-install.sh <build-dir> [<source-dir>]
#
# The build must be up to date (cmake --build <build-dir>). CMAKE (cmake by default),
# CMAKE_GENERATOR and CXX (g++ by default) choose the tools. The packages are built in
# <build-dir>/deb, from a fresh copy of the sources each run. The prefix is removed on success and kept on
# failure, for a look at what was installed.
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
prefix=$work/opt/corvane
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
for header in corvane_export.h corvaneversion.h CorvaneVersion Corvane Device device.h; do
    [ -f "$includedir/Corvane/$header" ] ||
        fail "$includedir lacks Corvane/$header" \
             "Public headers are installed by corvane_public_headers() in src/CMakeLists.txt."
done
clashes=$(cd "$prefix" && find . | tr '[:upper:]' '[:lower:]' | sort | uniq -d)
[ -z "$clashes" ] || fail "names below $prefix differ only in case:" "$clashes" \
    "They would overwrite each other on a case-insensitive file system."
internal=$(cd "$includedir" && find . -name '*_p.h' -o -path '*/contracts/*' -o -path '*/backends/*')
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

step "checking the requirements of $pc_name.pc against what $library links"
# Every module the file requires is linked, and every library linked (but the C and C++ runtime)
# comes from a required module: otherwise pkg-config --static and the -dev package's
# dependencies go wrong.
needed=$(objdump -p "$library" | awk '$1 == "NEEDED" {print $2}')
runtime='^(libc|libm|libstdc\+\+|libgcc_s|ld-linux[-_a-z0-9]*)\.so'
covered=""
for module in $(pkg-config --print-requires --print-requires-private "$pc_name" | awk '{print $1}'); do
    for flag in $(pkg-config --libs-only-l "$module"); do
        soname=$(grep -E "^lib${flag#-l}\.so" <<<"$needed")
        [ -n "$soname" ] || fail "$pc_name.pc requires $module, whose ${flag#-l} $library does not link" \
            "Take $module out of the requirements in src/CMakeLists.txt (corvane_pc_requires_private)."
        covered+="$soname"$'\n'
    done
done
for soname in $needed; do
    grep -Eq "$runtime" <<<"$soname" || grep -qxF "$soname" <<<"$covered" ||
        fail "$library links $soname, which no requirement of $pc_name.pc gives" \
             "Requires: $(pkg-config --print-requires "$pc_name" | tr '\n' ' ')" \
             "Requires.private: $(pkg-config --print-requires-private "$pc_name" | tr '\n' ' ')" \
             "Add its pkg-config module to corvane_pc_requires_private in src/CMakeLists.txt."
done
echo "check-install:   $pc_name.pc requires $(pkg-config --print-requires "$pc_name" | xargs)," \
     "privately $(pkg-config --print-requires-private "$pc_name" | xargs)"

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
# No LD_LIBRARY_PATH: the run path from the pkg-config flags finds the library.
env -u LD_LIBRARY_PATH CORVANE_FAKEHW=$machine \
    "$work/pkgconfig-consumer" >"$work/pkgconfig-consumer.out" 2>"$log" ||
    fail "pkgconfig-consumer exited with an error; without LD_LIBRARY_PATH it needs the" \
         "-Wl,-rpath of the Libs line of $pc_name.pc (cmake/CorvaneInstallPkgConfig.cmake.in)"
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

# A user's environment: nothing that points at the prefix, the language from LANG alone.
clean_env=(env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8)

step "installing examples/consumer into $prefix and running it from there"
"$cmake" --install "$work/consumer" --prefix "$prefix" >"$log" 2>&1 ||
    fail "cmake --install of examples/consumer did not succeed"

# run_installed <prefix> runs the installed tool and consumer, in English and in German.
run_installed() {
    local at=$1
    "${clean_env[@]}" "$at/bin/corvane-hw" --machine :sample list --type Battery >"$work/tool.out" 2>"$log" ||
        fail "$at/bin/corvane-hw does not run without LD_LIBRARY_PATH" \
             "$(readelf -d "$at/bin/corvane-hw" | grep -i path)" \
             "Installed programs need the relative run path \$ORIGIN/../lib (CMAKE_INSTALL_RPATH)."
    grep -q '/acpi_BAT0  Internal Battery' "$work/tool.out" ||
        fail "corvane-hw list --type Battery from $at printed something else:" "$(cat "$work/tool.out")"
    "${clean_env[@]}" CORVANE_FAKEHW=$machine "$at/bin/corvane-consumer" >"$work/consumer-installed.out" 2>"$log" ||
        fail "$at/bin/corvane-consumer does not run without LD_LIBRARY_PATH"
    "${clean_env[@]}" LANG=de_DE.UTF-8 "$at/bin/corvane-hw" types >"$work/types.de" 2>"$log" ||
        fail "corvane-hw types in German did not run"
    grep -q 'NetworkShare *Netzwerkfreigabe' "$work/types.de" ||
        fail "corvane-hw types with LANG=de_DE.UTF-8 shows no German descriptions from $at:" \
             "$(head -n 4 "$work/types.de")" \
             "The library looks for share/locale/de/LC_MESSAGES/corvane6_qt.qm beside its own lib/" \
             "folder, and for corvane-hw, which carries the library's objects, beside its bin/" \
             "folder (src/corvane/i18n/assets_datadirs.cpp)."
    echo "check-install:   LANG=de_DE.UTF-8 corvane-hw types: $(grep NetworkShare "$work/types.de" | tr -s ' ')"
}

step "running the installed corvane-hw and corvane-consumer with a clean environment"
for program in bin/corvane-hw bin/corvane-consumer; do
    runpath=$(readelf -d "$prefix/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [ "$runpath" = '$ORIGIN/../lib' ] ||
        fail "$program has the run path '$runpath', not \$ORIGIN/../lib"
done
readelf -d "$library" | grep -Eq '\((RUNPATH|RPATH)\)' &&
    fail "$library has a run path; only programs need one"
run_installed "$prefix"

step "moving the prefix to $work/elsewhere and running again"
mv "$work/opt" "$work/elsewhere"
run_installed "$work/elsewhere/corvane"
mv "$work/elsewhere" "$work/opt"

step "checking the installed documentation, manual page and completion"
for file in share/doc/$pc_name/LICENSE share/doc/$pc_name/README.md share/doc/$pc_name/CHANGELOG.md \
            share/doc/$pc_name/docs/getting-started.md share/man/man1/corvane-hw.1.gz \
            share/bash-completion/completions/corvane-hw; do
    [ -f "$prefix/$file" ] || fail "$prefix/$file is not installed"
done
grep -q '^MIT License' "$prefix/share/doc/$pc_name/LICENSE" || fail "the installed LICENSE is not the MIT licence"
MANWIDTH=80 man -l "$prefix/share/man/man1/corvane-hw.1.gz" 2>"$log" | grep -q '^NAME' ||
    fail "man -l does not render $prefix/share/man/man1/corvane-hw.1.gz"
# bash-completion looks in the completions folder of each data folder; for a prefix other than
# /usr or /usr/local, that of the prefix is named in XDG_DATA_DIRS.
completion=$(PATH=$prefix/bin:/usr/bin:/bin XDG_DATA_DIRS=$prefix/share:/usr/share bash -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion corvane-hw && complete -p corvane-hw' 2>"$log")
[ "$completion" = "complete -F _corvane_hw corvane-hw" ] ||
    fail "bash-completion does not load the completion of $prefix/bin/corvane-hw" "got: $completion"

step "configuring with the prefix /usr given at configure time: the layout stays the same"
"$cmake" -S "$source" -B "$work/configure-usr" -DCMAKE_INSTALL_PREFIX=/usr \
    -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF >"$log" 2>&1 ||
    fail "configuring $source with CMAKE_INSTALL_PREFIX=/usr did not succeed"
grep -q '^CMAKE_INSTALL_LIBDIR:PATH=lib$' "$work/configure-usr/CMakeCache.txt" ||
    fail "with CMAKE_INSTALL_PREFIX=/usr at configure time, the library folder is not lib:" \
         "$(grep '^CMAKE_INSTALL_LIBDIR' "$work/configure-usr/CMakeCache.txt")"

step "building the Debian packages with scripts/package in $build/deb"
"$source/scripts/package" "$build/deb" >"$log" 2>&1 ||
    fail "scripts/package failed"
grep '^package: the library exports symbols' "$log" | sed 's/^/check-install:   /'
sed -n '/^== lintian/,$p' "$log" | sed 's/^/check-install:   /'
changes=$(ls "$build"/deb/corvane6_*.changes)
version=$(sed -n 's/^Version: //p' "$changes")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=./usr/lib/$multiarch

# check_package NAME FIELD-PATTERN... -- FILE...: the package's control data has a line matching
# each pattern (extended regular expressions) and it holds each file. Every package has its
# copyright and Debian changelog, and nothing outside /usr.
check_package() {
    local name=$1 deb
    shift
    deb=$(ls "$build/deb/${name}_${version}_"*.deb 2>/dev/null) ||
        fail "scripts/package made no package $name" "$(cd "$build/deb" && ls ./*.deb)"
    dpkg-deb -I "$deb" >"$work/$name.info" 2>"$log" || fail "dpkg-deb -I cannot read $deb"
    dpkg-deb -c "$deb" | awk '{print $6}' >"$work/$name.files"
    while [ "$1" != -- ]; do
        grep -Eq "^ +$1" "$work/$name.info" ||
            fail "the control data of $name lacks '$1':" "$(cat "$work/$name.info")"
        shift
    done
    shift
    for file in "$@" ./usr/share/doc/"$name"/copyright ./usr/share/doc/"$name"/changelog.Debian.gz; do
        grep -qxF "$file" "$work/$name.files" ||
            fail "$name lacks $file" "Its files are listed in cmake/debian/$name.install."
    done
    outside=$(grep -v '^\./usr/' "$work/$name.files" | grep -vx '\./')
    [ -z "$outside" ] || fail "$name installs files outside /usr:" "$outside"
    echo "check-install:   $name: $(grep -c . "$work/$name.files") entries;" \
         "$(grep -E '^ (Depends|Recommends):' "$work/$name.info" | sed 's/^ //' | tr '\n' ' ')"
}

check_package libcorvane6-0 "Section: libs" "Multi-Arch: same" "Depends: .*libqt6core6" \
    "Description: ." "[0-9]+ bytes, +[0-9]+ lines +symbols" "[0-9]+ bytes, +[0-9]+ lines +triggers" -- \
    "$lib/lib$name.so.0" ./usr/share/doc/libcorvane6-0/changelog.gz
check_package libcorvane6-dev "Section: libdevel" "Multi-Arch: same" \
    "Depends: .*libcorvane6-0 \(= $version\)" -- \
    "$lib/lib$name.so" "$lib/pkgconfig/$pc_name.pc" "$lib/cmake/$name/${name}Config.cmake" \
    "./usr/include/$name/Corvane/Corvane" "./usr/include/$name/Corvane/device.h" \
    ./usr/share/doc/libcorvane6-dev/README.md.gz ./usr/share/doc/libcorvane6-dev/docs/examples/typos.xml
check_package corvane-hw "Section: utils" "Multi-Arch: foreign" "Recommends: corvane6-l10n" -- \
    ./usr/bin/corvane-hw ./usr/share/man/man1/corvane-hw.1.gz \
    ./usr/share/bash-completion/completions/corvane-hw ./usr/share/corvane6/sample-machine.xml
check_package qml6-module-corvane "Multi-Arch: same" "Depends: .*libcorvane6-0 \(>= " -- \
    "$lib/qt6/qml/Corvane/qmldir" "$lib/qt6/qml/Corvane/libcorvaneqml.so" \
    "$lib/qt6/qml/Corvane/corvaneqml.qmltypes"
check_package corvane6-l10n "Architecture: all" "Multi-Arch: foreign" -- \
    ./usr/share/locale/de/LC_MESSAGES/corvane6_qt.qm

# The symbols file of the library package gives every user of it the least version it needs.
dpkg-deb --ctrl-tarfile "$(ls "$build"/deb/libcorvane6-0_"$version"_*.deb)" | tar -xO ./symbols >"$work/symbols.deb"
grep -qx "lib$name.so.0 libcorvane6-0 #MINVER#" "$work/symbols.deb" ||
    fail "the symbols file of libcorvane6-0 does not start with the SONAME and package:" \
         "$(head -n 2 "$work/symbols.deb")"

# The pkg-config file names /usr, and the development package brings every module it requires.
dpkg-deb --fsys-tarfile "$(ls "$build"/deb/libcorvane6-dev_"$version"_*.deb)" |
    tar -xO "$lib/pkgconfig/$pc_name.pc" >"$work/deb.pc"
grep -qx 'prefix=/usr' "$work/deb.pc" && ! grep -q rpath "$work/deb.pc" ||
    fail "the pkg-config file of libcorvane6-dev does not name /usr, or carries a run path:" "$(cat "$work/deb.pc")"
for module in $(sed -n 's/^Requires\(\.private\)\?: *//p' "$work/deb.pc"); do
    owner=$(dpkg -S "$(pkg-config --variable=pcfiledir "$module")/$module.pc" 2>/dev/null | cut -d: -f1)
    [ -n "$owner" ] && grep -Eq "^ Depends: (.*[ ,])?$owner([ ,(]|$)" "$work/libcorvane6-dev.info" ||
        fail "$pc_name.pc requires $module, but libcorvane6-dev does not depend on its package (${owner:-none found})" \
             "Add it to the Depends of libcorvane6-dev in cmake/debian/control."
done

# The packaged tool finds the translations of the l10n package beside its own prefix.
root=$work/root
for deb in "$build"/deb/corvane-hw_"$version"_*.deb "$build"/deb/corvane6-l10n_"$version"_*.deb; do
    dpkg-deb -x "$deb" "$root"
done
"${clean_env[@]}" LANG=de_DE.UTF-8 "$root/usr/bin/corvane-hw" types >"$work/types.de" 2>"$log" &&
    grep -q 'NetworkShare *Netzwerkfreigabe' "$work/types.de" ||
    fail "the packaged corvane-hw shows no German descriptions from the packaged translations" \
         "It looks for them in share/locale beside its bin/ folder; corvane6-l10n installs them."
echo "check-install:   packaged corvane-hw types in German: $(grep NetworkShare "$work/types.de" | tr -s ' ')"

rm -rf "$work"
echo "check-install: all checks passed"
