#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a user gets:
# the tree, the desktop entry, the AppStream metainfo, the manual pages and
# the bash completion; then moves the installed tree away and runs the
# installed vistrel-stat from there, far from the build folder.
# Usage: install_test.sh BUILD-FOLDER APP-ID
set -euo pipefail
build=$1
id=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vistrel-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/install.log"
root=$work/stage/usr

expected=(
  bin/vistrel bin/vistrel-stat
  share/doc/vistrel/readme.txt share/doc/vistrel/changelog.txt
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/vistrel.1.gz share/man/man1/vistrel-stat.1.gz
  share/bash-completion/completions/vistrel-stat
)
for side in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${side}x${side}/apps/$id.png"); done
for path in "${expected[@]}"; do [[ -f $root/$path ]] || fail "missing $path"; done
for program in vistrel vistrel-stat; do [[ -x $root/bin/$program ]] || fail "bin/$program is not executable"; done
[[ $(ls "$root/bin") == $'vistrel\nvistrel-stat' ]] || fail "bin/ holds more than the two programs: $(ls "$root/bin" | tr '\n' ' ')"
tables=("$root"/share/vistrel/Generated/*.vtb)
[[ -f ${tables[0]} ]] || fail "no tables in share/vistrel/Generated"
for table in "${tables[@]}"; do [[ $(stat -c %s "$table") == 1024 ]] || fail "$table is not 1024 bytes"; done
if readelf -d "$root/bin/vistrel" "$root/bin/vistrel-stat" | grep -qE 'RPATH|RUNPATH'; then
  fail "an installed program keeps a run path into the build"
fi

# Each PNG is square and as large as the folder it is in (width and height
# are the big-endian words at bytes 16 and 20).
for side in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${side}x${side}/apps/$id.png
  [[ -f $png ]] || continue
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
  [[ $size == "${side}x${side}" ]] || fail "$png is $size"
done
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

desktop=$root/share/applications/$id.desktop
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || { cat "$work/desktop.log" >&2; fail "desktop-file-validate"; }
grep -qx 'Exec=vistrel %f' "$desktop" || fail "Exec line"
grep -q '^MimeType=application/octet-stream;' "$desktop" || fail "MimeType line"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }

for page in vistrel vistrel-stat; do
  zcat "$root/share/man/man1/$page.1.gz" | groff -ww -man -z 2>"$work/groff.log" || fail "groff $page"
  if [[ -s $work/groff.log ]]; then
    cat "$work/groff.log" >&2
    fail "groff warns about $page.1"
  fi
done
bash -c "source '$root/share/bash-completion/completions/vistrel-stat' && complete -p vistrel-stat" >/dev/null ||
  fail "the bash completion does not register"

# Under another prefix, with the build folder out of sight: the programs
# know nothing of the build.
mkdir -p "$work/elsewhere"
mv "$root" "$work/elsewhere/prefix"
rm -rf "$work/stage"
prefix=$work/elsewhere/prefix
printf 'AAAB' >"$work/sample"
out=$(cd / && "$prefix/bin/vistrel-stat" --readout 65 "$work/sample") || fail "the installed vistrel-stat failed"
grep -q 'sample' <<<"$out" || fail "vistrel-stat printed: $out"
"$prefix/bin/vistrel-stat" --version | grep -q '^vistrel-stat ' || fail "vistrel-stat --version"
# The read-me looks like the shipped English text table (made from the
# documents), found in share/ beside bin/.
out=$(cd / && "$prefix/bin/vistrel-stat" --closest "$prefix/share/doc/vistrel/readme.txt") ||
  fail "the installed vistrel-stat --closest failed"
grep -q '^Looks like: English Text ' <<<"$out" || fail "vistrel-stat --closest printed: $out"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed tree checked"
