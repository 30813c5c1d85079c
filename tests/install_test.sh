#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a user gets:
# the tree, the desktop entry, the AppStream metainfo, the manual pages and
# the bash completion; then moves the installed tree away and runs the
# installed vistrel-stat from there, far from the build folder.
# Usage: install_test.sh BUILD-FOLDER APP-ID [PYTHON]
# (PYTHON: the interpreter the build's Python module is for)
set -euo pipefail
build=$1
id=$2
python=${3:-/usr/bin/python3}
work=$(mktemp -d "${TMPDIR:-/tmp}/vistrel-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/install.log"
root=$work/stage/usr

expected=(
  bin/vistrel bin/vistrel-stat libexec/vistrel/vistrel-stat-pictures
  share/vistrel/readme.txt share/vistrel/changelog.txt
  share/doc/vistrel/readme.txt share/doc/vistrel/changelog.txt
  share/doc/vistrel/copyright share/doc/vistrel/changelog.gz share/doc/vistrel/screenshot.png
  share/doc/vistrel-stat/copyright share/doc/vistrel-stat/changelog.gz
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/vistrel.1.gz share/man/man1/vistrel-stat.1.gz
  share/bash-completion/completions/vistrel-stat
  share/vistrel/record.schema.json
)
for side in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${side}x${side}/apps/$id.png"); done
# The Python module, where the build made one.
module=$(find "$build" -maxdepth 1 -name 'vistrel.cpython-*.so' -printf '%f\n' -quit)
if [[ -n $module ]]; then
  expected+=("lib/python3/dist-packages/$module" share/doc/python3-vistrel/copyright share/doc/python3-vistrel/changelog.gz)
fi
for path in "${expected[@]}"; do [[ -f $root/$path ]] || fail "missing $path"; done
# The documents live in share/vistrel/, where the programs look; the doc
# folder links to them, so a system that drops share/doc keeps them.
for doc in readme.txt changelog.txt; do
  [[ -L $root/share/doc/vistrel/$doc && $(readlink "$root/share/doc/vistrel/$doc") == ../../vistrel/$doc ]] ||
    fail "share/doc/vistrel/$doc is no relative link to share/vistrel/$doc"
done
for program in bin/vistrel bin/vistrel-stat libexec/vistrel/vistrel-stat-pictures; do
  [[ -x $root/$program ]] || fail "$program is not executable"
done
[[ $(ls "$root/bin") == $'vistrel\nvistrel-stat' ]] || fail "bin/ holds more than the two programs: $(ls "$root/bin" | tr '\n' ' ')"
tables=("$root"/share/vistrel/Generated/*.vtb)
[[ -f ${tables[0]} ]] || fail "no tables in share/vistrel/Generated"
for table in "${tables[@]}"; do [[ $(stat -c %s "$table") == 1024 ]] || fail "$table is not 1024 bytes"; done
if readelf -d "$root/bin/vistrel" "$root/bin/vistrel-stat" "$root/libexec/vistrel/vistrel-stat-pictures" | grep -qE 'RPATH|RUNPATH'; then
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
# Offered for any file ("Open With"), the default for none: the one type the
# entry claims is the type every file has.
types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d')
[[ $types == application/octet-stream ]] || fail "the desktop entry claims more than application/octet-stream: $types"
metainfo=$root/share/metainfo/$id.metainfo.xml
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo licence"
# The screenshot the metainfo announces is the size it says.
shot=$root/share/doc/vistrel/screenshot.png
announced=$(sed -n 's/.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)".*/\1x\2/p' "$metainfo")
drawn=$(od -An -tu1 -j16 -N8 "$shot" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
[[ -n $announced && $announced == "$drawn" ]] || fail "the screenshot is $drawn, the metainfo says '$announced'"
grep -q '^License: Expat$' "$root/share/doc/vistrel/copyright" || fail "the copyright file names no licence"
zcat "$root/share/doc/vistrel/changelog.gz" | dpkg-parsechangelog -l- -SVersion >"$work/version" 2>&1 ||
  fail "the Debian changelog does not parse: $(cat "$work/version")"
# The version --version prints is the package's.
[[ $("$root/bin/vistrel-stat" --version) == "vistrel-stat $(cat "$work/version")" ]] ||
  fail "vistrel-stat --version prints '$("$root/bin/vistrel-stat" --version)', the change log says $(cat "$work/version")"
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

# The Debian packages of the same build: lintian finds no error in any;
# vistrel-stat, for headless machines, needs no Qt Gui or Widgets, X or
# Mesa library, and each program is in its own package.
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
packages=(vistrel vistrel-stat)
[[ -n $module ]] && packages+=(python3-vistrel)
debs=()
for package in "${packages[@]}"; do
  deb=$(find "$work/package" -maxdepth 1 -name "${package}_*.deb" -print -quit)
  if [[ -z $deb ]]; then
    fail "cpack made no $package package"
    continue
  fi
  debs+=("$deb")
  dpkg-deb --fsys-tarfile "$deb" | tar -t >"$work/$package.files"
  [[ $(dpkg-deb -f "$deb" Version) == $(cat "$work/version") ]] || fail "the changelog's version is not $package's"
  grep -qx "./usr/share/doc/$package/copyright" "$work/$package.files" || fail "$package holds no copyright file"
done
# One lintian run for all: each start costs many seconds.
if ((${#debs[@]})); then
  lintian --fail-on error --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
fi
if [[ -s $work/vistrel.files && -s $work/vistrel-stat.files ]]; then
  deb=$(find "$work/package" -maxdepth 1 -name 'vistrel_*.deb' -print -quit)
  dpkg-deb -f "$deb" Depends | grep -q 'fonts-dejavu-core' || fail "the package does not depend on its font"
  dpkg-deb -f "$deb" Depends | grep -q "vistrel-stat (= $(cat "$work/version"))" || fail "vistrel does not depend on its vistrel-stat"
  grep -qx './usr/bin/vistrel' "$work/vistrel.files" || fail "the vistrel package holds no vistrel"
  if grep -qx './usr/bin/vistrel-stat' "$work/vistrel.files"; then fail "the vistrel package holds vistrel-stat"; fi
  grep -qx './usr/bin/vistrel-stat' "$work/vistrel-stat.files" || fail "the vistrel-stat package holds no vistrel-stat"
  grep -q '^./usr/share/vistrel/Generated/.*\.vtb$' "$work/vistrel-stat.files" || fail "the vistrel-stat package holds no tables"
  if grep -E '/usr/bin/vistrel$|/applications/|/libexec/' "$work/vistrel-stat.files"; then
    fail "the vistrel-stat package holds the window's files"
  fi
  deb=$(find "$work/package" -maxdepth 1 -name 'vistrel-stat_*.deb' -print -quit)
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q 'libqt6core6' <<<"$depends" || fail "vistrel-stat does not depend on Qt Core: $depends"
  grep -q 'libmagic1' <<<"$depends" || fail "vistrel-stat does not depend on libmagic: $depends"
  if grep -Eq 'libqt6(gui|widgets|svg)|libx11|libxcb|libgl|libegl|libopengl|mesa|qt6-qpa|fonts-' <<<"$depends"; then
    fail "vistrel-stat depends on graphics: $depends"
  fi
  if readelf -d "$root/bin/vistrel-stat" | grep NEEDED | grep -Eq 'Qt6(Gui|Widgets)|libGL|libEGL|libX|libxcb'; then
    fail "vistrel-stat links graphics libraries"
  fi
fi
if [[ -s $work/python3-vistrel.files ]]; then
  deb=$(find "$work/package" -maxdepth 1 -name 'python3-vistrel_*.deb' -print -quit)
  grep -qx "./usr/lib/python3/dist-packages/$module" "$work/python3-vistrel.files" || fail "python3-vistrel holds no module"
  dpkg-deb -f "$deb" Depends | grep -q 'python3-numpy' || fail "python3-vistrel does not depend on NumPy"
fi
# A build with debug information gives -dbgsym packages of it.
if grep -q 'CPACK_DEBIAN_DEBUGINFO_PACKAGE "ON"' "$build/CPackConfig.cmake"; then
  for package in vistrel vistrel-stat; do
    [[ -n $(find "$work/package" -maxdepth 1 -name "${package}-dbgsym_*.*deb" -print -quit) ]] ||
      fail "cpack made no ${package}-dbgsym package"
  done
fi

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
# The module finds the tables of its installation, in share/ beside lib/.
if [[ -n $module ]]; then
  kinds=$(cd / && PYTHONPATH=$prefix/lib/python3/dist-packages "$python" -c \
    'import sys, vistrel; print(" ".join(r["kind"] for r in vistrel.regions(sys.argv[1])))' \
    "$prefix/share/vistrel/readme.txt") || fail "the installed Python module failed"
  [[ $kinds == text ]] || fail "the installed module found the regions '$kinds' in the read-me"
fi
# Drawing runs the program installed for it in libexec/.
(cd / && "$prefix/bin/vistrel-stat" --png "$work/sample.png" "$work/sample" >/dev/null) ||
  fail "the installed vistrel-stat --png failed"
[[ $(od -An -c -j1 -N3 "$work/sample.png" 2>/dev/null | tr -d ' ') == PNG ]] || fail "vistrel-stat --png wrote no PNG"
# Without it, a clear error and nothing written.
rm "$prefix/libexec/vistrel/vistrel-stat-pictures"
if out=$(cd / && "$prefix/bin/vistrel-stat" --png "$work/lost.png" "$work/sample" 2>&1); then
  fail "vistrel-stat --png without its drawing program succeeded"
fi
grep -q '^vistrel-stat: cannot start .*vistrel-stat-pictures' <<<"$out" || fail "vistrel-stat --png without its drawing program: $out"
[[ ! -e $work/lost.png ]] || fail "vistrel-stat --png without its drawing program wrote a file"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed tree checked"
