#!/usr/bin/env bash
# Checks an installed Korvel as a desktop and a user meet it: the programs
# and their version, the window's assets where it looks for them, the
# launcher entry and metainfo (validated), the icons at every size, and the
# manual pages, which must name every command and option korvel-cli has.
#   scripts/check_install.sh PREFIX          an installed tree (PREFIX/bin/korvel-cli, ...)
#   scripts/check_install.sh --build DIR     installs build tree DIR into a scratch prefix first
set -euo pipefail

fail() {
  echo "check_install: $*" >&2
  exit 1
}

if [ "${1:-}" = --build ]; then
  prefix=$(mktemp -d)
  trap 'rm -rf "$prefix"' EXIT
  cmake --install "$2" --prefix "$prefix" >/dev/null
else
  prefix=${1:?usage: check_install.sh PREFIX | --build DIR}
fi

# The programs.
cli=$prefix/bin/korvel-cli
version_line=$("$cli" --version) || fail "$cli --version failed"
[[ $version_line =~ ^korvel-cli\ ([0-9]+\.[0-9]+\.[0-9]+)$ ]] || fail "unexpected version line: $version_line"
version=${BASH_REMATCH[1]}
[ -x "$prefix/bin/korvel" ] || fail "no $prefix/bin/korvel"
for asset in korvel_icon.png korvel_logo.png korvel_icon.ico; do
  [ -f "$prefix/bin/../share/korvel/assets/$asset" ] || fail "no window asset $asset in share/korvel/assets"
done

# The launcher entry and the metainfo, which name each other.
desktop_files=("$prefix"/share/applications/*.desktop)
metainfo_files=("$prefix"/share/metainfo/*.metainfo.xml)
[ ${#desktop_files[@]} -eq 1 ] && [ -f "${desktop_files[0]}" ] || fail "expected one .desktop file"
[ ${#metainfo_files[@]} -eq 1 ] && [ -f "${metainfo_files[0]}" ] || fail "expected one metainfo file"
desktop=${desktop_files[0]}
metainfo=${metainfo_files[0]}
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
appstreamcli validate --no-net --strict "$metainfo" >/dev/null ||
  { appstreamcli validate --no-net --strict "$metainfo" >&2 || true; fail "appstreamcli validate: $metainfo"; }
grep -q "<id>$(basename "$metainfo" .metainfo.xml)</id>" "$metainfo" || fail "$metainfo is not named by its id"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  fail "metainfo launches no $(basename "$desktop")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "the launcher runs $exec_name, which is not installed"

# The icon the launcher names, at each size a desktop asks for.
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size}x${size} icon $icon.png"
  read -r -a bytes <<<"$(od -An -tu1 -j16 -N8 "$png")"
  width=$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))
  height=$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))
  [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "$png is ${width}x$height"
done

# The manual pages: well-formed, of this version, and naming every command
# and option that korvel-cli's help lists.
for page in korvel-cli korvel; do
  man_file=$prefix/share/man/man1/$page.1.gz
  [ -f "$man_file" ] || fail "no manual page $page.1"
  warnings=$(zcat "$man_file" | groff -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  zcat "$man_file" | grep -q "^\.TH .*\"Korvel $version\"" || fail "$page.1 is not of version $version"
done
man_source=$(zcat "$prefix/share/man/man1/korvel-cli.1.gz")
commands=$("$cli" --help | sed -n '/^Subcommands:/,$p' | sed -n 's/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || fail "korvel-cli --help lists no commands"
for command in $commands; do
  grep -q "^\.BI\? \"\?$command " <<<"$man_source" || fail "korvel-cli.1 does not describe the command $command"
  for option in $("$cli" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" <<<"$man_source" || fail "korvel-cli.1 does not name $command $option"
  done
done
echo "installed korvel $version checked in $prefix"
