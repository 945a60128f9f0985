#!/usr/bin/env bash
# Cross-builds Korvel for 64-bit Windows with MinGW-w64 into build-windows/,
# runs its tests there under Wine, and makes the zip and the installer:
#   scripts/windows.sh [--no-tests]
# With KORVEL_COMPARE_CLI naming a Linux build's korvel-cli, the reports of
# both on the corpus are compared as well.
# The libraries Korvel links are built from Debian's source packages, each
# once, into ~/.cache/korvel/windows/NAME-VERSION/ (KORVEL_WINDOWS_CACHE names
# another folder), and reused by later runs. Nothing else is downloaded.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
run_tests=1
if [ "${1:-}" = "--no-tests" ]; then run_tests=0; fi

cache=${KORVEL_WINDOWS_CACHE:-$HOME/.cache/korvel/windows}
triple=x86_64-w64-mingw32
toolchain=$tree/cmake/mingw-w64.cmake
jobs=2
mkdir -p "$cache"

PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis fonts-dejavu-core
  build-essential cmake ninja-build dpkg-dev tcl
  qt6-base-dev qt6-base-dev-tools nlohmann-json3-dev
)
source scripts/install_packages.sh
install_packages "${PACKAGES[@]}"

# Source packages come from the mirror the machine already uses, through a
# source list, package lists and cache of the build's own; the machine's apt
# configuration is left as it is.
apt_dir=$cache/apt
APT=(-o "APT::Sandbox::User=root" -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
     -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")

write_source_list() {
  local uri="" signed_by="" suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources)
    signed_by=$(awk '/^Signed-By:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $2 !~ /^\[/ {print $2; exit}' /etc/apt/sources.list)
  fi
  if [ -z "$uri" ]; then
    echo "windows.sh: no Debian mirror found in the machine's apt sources" >&2
    exit 1
  fi
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: main"
    if [ -n "$signed_by" ]; then echo "Signed-By: $signed_by"; fi
  } >"$apt_dir/sources.list.d/korvel-source.sources"
}

lists_ready=0
ensure_source_lists() {
  if ((lists_ready)); then return; fi
  write_source_list
  if ! compgen -G "$apt_dir/lists/*Sources*" >/dev/null; then
    apt-get "${APT[@]}" update -qq
  fi
  lists_ready=1
}

# The version of a source package, usable in a folder name.
source_version() {
  ensure_source_lists
  apt-cache "${APT[@]}" showsrc "$1" | awk '/^Version:/ {print $2; exit}' | tr ':' '_'
}

# Unpacks the source package NAME into the folder DIR; prints the source tree.
fetch_source() {
  ensure_source_lists
  rm -rf "$2"
  mkdir -p "$2"
  (cd "$2" && apt-get "${APT[@]}" source -qq --download-only "$1" >/dev/null &&
    dpkg-source --no-check -x ./*.dsc src >/dev/null)
  echo "$2/src"
}

prefixes=()
# Builds a dependency with the function build_NAME unless its prefix is
# complete; the prefix joins the list the Korvel build searches.
dependency() {
  local name=$1 version prefix work started
  version=$(source_version "$name")
  if [ -z "$version" ]; then
    echo "windows.sh: no source package $name" >&2
    exit 1
  fi
  prefix=$cache/$name-$version
  if [ ! -f "$prefix/.complete" ]; then
    echo "Building $name $version for Windows into $prefix"
    started=$SECONDS
    work=$cache/work/$name-$version
    rm -rf "$prefix" "$work"
    mkdir -p "$prefix/include" "$prefix/lib"
    "build_$name" "$(fetch_source "$name" "$work")" "$work" "$prefix" >"$work.log" 2>&1 || {
      echo "windows.sh: building $name failed; the log is $work.log" >&2
      exit 1
    }
    collect_licenses "$name" "$work/src" "$prefix"
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "  $name took $((SECONDS - started)) s"
  elif [[ -v LICENSE_FILES[$name] && ! -d $prefix/licenses ]]; then
    work=$cache/work/$name-$version
    collect_licenses "$name" "$(fetch_source "$name" "$work")" "$prefix"
    rm -rf "$work"
  fi
  prefixes+=("$prefix")
}

# The licence texts that go with each dependency the Windows programs
# ship (GoogleTest only serves the tests): Debian's copyright file of the
# source package, which covers every part of it, and the full texts it
# refers to.
declare -A LICENSE_FILES=(
  [sqlite3]=""
  [icu]="LICENSE"
  [cli11]="LICENSE"
  [qt6-base]="LICENSES/LGPL-3.0-only.txt LICENSES/GPL-2.0-only.txt LICENSES/GPL-3.0-only.txt
              LICENSES/Qt-GPL-exception-1.0.txt"
)

collect_licenses() {
  local name=$1 src=$2 prefix=$3 file
  if [[ ! -v LICENSE_FILES[$name] ]]; then return; fi
  mkdir -p "$prefix/licenses/$name"
  cp "$src/debian/copyright" "$prefix/licenses/$name/copyright.txt"
  for file in ${LICENSE_FILES[$name]}; do
    cp "$src/$file" "$prefix/licenses/$name/"
  done
}

# SQLite: the amalgamation is generated with the host's tclsh, then
# compiled once for Windows.
build_sqlite3() {
  local src=$1 work=$2 prefix=$3
  mkdir -p "$work/native"
  (cd "$work/native" && "$src/configure" --disable-tcl && nice -n 10 make sqlite3.c)
  nice -n 10 $triple-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$work/native/sqlite3.c" -o "$work/sqlite3.o"
  $triple-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/native/sqlite3.h" "$prefix/include/"
}

# ICU: the common library only, static, with the stub data (Korvel uses
# case mapping and character properties, which are compiled into it). The
# cross configure needs a configured native tree beside it.
build_icu() {
  local src=$1/source work=$2 prefix=$3
  mkdir -p "$work/native" "$work/cross"
  (cd "$work/native" && "$src/configure" && make config/icucross.mk config/icucross.inc)
  (cd "$work/cross" &&
    "$src/configure" --host=$triple --with-cross-build="$work/native" \
      --disable-tools --disable-extras --disable-tests --disable-samples \
      --enable-static --disable-shared CC=$triple-gcc-posix CXX=$triple-g++-posix &&
    mkdir -p lib bin &&
    nice -n 10 make -j$jobs -C stubdata && nice -n 10 make -j$jobs -C common)
  mkdir -p "$prefix/include/unicode"
  cp "$src"/common/unicode/*.h "$prefix/include/unicode/"
  # Named as CMake's FindICU looks for them (ICU's own names have an "s" for
  # static); the stub data library stays in its own folder.
  cp "$work/cross/lib/libsicuuc.a" "$prefix/lib/libicuuc.a"
  cp "$(find "$work/cross/lib" "$work/cross/stubdata" -name libsicudt.a | head -n 1)" "$prefix/lib/libicudt.a"
}

# A CMake project built with the same toolchain as Korvel.
cmake_dependency() {
  local src=$1 work=$2 prefix=$3
  shift 3
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  nice -n 10 cmake --build "$work/build" -j $jobs
  cmake --install "$work/build"
}

build_googletest() {
  cmake_dependency "$@" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_cli11() {
  cmake_dependency "$@" -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF
}

dependency sqlite3
dependency icu
dependency cli11
dependency googletest

# Qt for Windows: Core, Gui, Widgets and Test as DLLs, with the Windows
# platform plugin, the offscreen one the window's tests run on, and the
# Windows styles. The host's Qt tools (moc, rcc, uic) of the same version do
# the code generation. OpenGL is switched off through its input (the feature
# alone leaves dynamic GL on, which the platform plugin does not build with);
# tablet events are off because Debian's source drops the Wintab headers.
build_qt6-base() {
  local src=$1 work=$2 prefix=$3
  cmake_dependency "$src" "$work" "$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=no -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_fontconfig=OFF -DFEATURE_icu=OFF -DFEATURE_freetype=ON \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF
}

# nlohmann-json is headers only: the host's copy serves, in a prefix of
# its own so that the cross build finds nothing else of the host's.
json_prefix() {
  local version prefix
  version=$(dpkg-query -W -f '${Version}' nlohmann-json3-dev | tr ':' '_')
  prefix=$cache/nlohmann-json-$version
  if [ ! -f "$prefix/.complete" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix/include" "$prefix/share/cmake" "$prefix/licenses/nlohmann-json"
    cp -r /usr/include/nlohmann "$prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
    cp /usr/share/doc/nlohmann-json3-dev/copyright "$prefix/licenses/nlohmann-json/copyright.txt"
    touch "$prefix/.complete"
  fi
  prefixes+=("$prefix")
}

# The window needs Qt for Windows. KORVEL_WINDOWS_QT=1 (the default) builds
# it when it is not in the cache yet (about 40 minutes on two cores, once
# per machine); "cached" builds the window only when it is there already;
# 0 leaves the window out.
app=OFF
case "${KORVEL_WINDOWS_QT:-1}" in
  1) app=ON ;;
  cached) [ -f "$cache/qt6-base-$(source_version qt6-base)/.complete" ] && app=ON ;;
esac
if [ "$app" = ON ]; then
  dependency qt6-base
  json_prefix
fi

# The scan report and the controls TXT of the corpus with its Master from
# korvel-cli on Linux and from korvel-cli.exe under Wine: the same bytes
# once Windows' CR LF line ends are read as line feeds.
compare_reports() {
  local linux=$1 windows=$2 corpus=../shared/corpus master out
  if [ ! -d "$corpus/models" ]; then
    echo "No corpus beside the project: the Linux and Windows reports are not compared"
    return
  fi
  master=$(find "$corpus/masters" -name '*.txt' | sort | head -n 1)
  out=$(mktemp -d)
  "$linux" scan "$corpus/models" --master "$master" --controls-txt "$out/linux.txt" >"$out/linux.out"
  wine "$windows" scan "$(winepath -w "$corpus/models")" --master "$(winepath -w "$master")" \
    --controls-txt "$(winepath -w "$out/windows.txt")" >"$out/windows.out"
  local name
  for name in out txt; do
    if ! grep -q $'\r$' "$out/windows.$name" || ! cmp -s "$out/linux.$name" <(tr -d '\r' <"$out/windows.$name"); then
      echo "windows.sh: the Windows $name differs from the Linux one beyond its CR LF line ends ($out)" >&2
      exit 1
    fi
  done
  echo "korvel-cli.exe under Wine: the same scan report and controls TXT as on Linux, with CR LF line ends"
  rm -rf "$out"
}

prefix_list=$(IFS=';' && echo "${prefixes[*]}")
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DKORVEL_WINDOWS_PREFIXES="$prefix_list" -DKORVEL_BUILD_APP=$app \
  -DKORVEL_BUILD_BENCH=OFF -DKORVEL_WERROR=ON >/dev/null
started=$SECONDS
nice -n 10 cmake --build build-windows -j $jobs
echo "Built build-windows in $((SECONDS - started)) s"

if ((run_tests)); then
  # One Wine server for the whole run, started before ctest (a server
  # started by the first test would hold ctest's output open) and stopped
  # afterwards.
  export WINEPREFIX=$cache/wine-prefix WINEDEBUG=-all
  wineboot --init >/dev/null 2>&1
  trap 'wineserver -k || true' EXIT
  if [ "$app" = ON ]; then
    # The window's tests find Qt's DLLs and plugins in its prefix, and run
    # on the offscreen platform with the host's DejaVu fonts.
    qt_prefix=$cache/qt6-base-$(source_version qt6-base)
    export WINEPATH
    WINEPATH=$(winepath -w "$qt_prefix/bin")
    export QT_PLUGIN_PATH
    QT_PLUGIN_PATH=$(winepath -w "$qt_prefix/plugins")
    export QT_QPA_FONTDIR
    QT_QPA_FONTDIR=$(winepath -w /usr/share/fonts/truetype/dejavu)
  fi
  started=$SECONDS
  (cd build-windows && ctest --output-on-failure -j $jobs)
  echo "Tests under Wine took $((SECONDS - started)) s"
  if [ -n "${KORVEL_COMPARE_CLI:-}" ]; then
    compare_reports "$KORVEL_COMPARE_CLI" build-windows/src/cli/korvel-cli.exe
  fi
fi

if [ "$app" = ON ]; then
  cmake --build build-windows --target korvel_windows_packages
  ls build-windows/Korvel-*-windows-x64.zip build-windows/Korvel-*-windows-x64-setup.exe
fi
