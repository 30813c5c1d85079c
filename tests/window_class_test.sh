#!/usr/bin/env bash
# Starts the window program on a virtual X server (Xvfb) and reads the class
# X11 gives its window: ("vistrel" "vistrel") whatever the version, while the
# caption, as the window manager shows it, stays the window's own.
# Usage: window_class_test.sh VISTREL-PROGRAM; status 77 (skipped) without
# xvfb-run or xwininfo.
set -euo pipefail
program=$1
command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null || { echo "no xvfb-run or xwininfo"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vistrel-class-XXXXXX")
trap 'rm -rf "$work"' EXIT
# A copy of the program keeps its config.ini in the test's folder.
cp "$program" "$work/vistrel"
printf 'hello\n' >"$work/sample.txt"
cat >"$work/look.sh" <<'LOOK'
#!/usr/bin/env bash
cd "$1"
./vistrel sample.txt 2>/dev/null &
pid=$!
for _ in $(seq 100); do
  line=$(xwininfo -root -tree | grep 'sample.txt' || true)
  [[ -n $line ]] && break
  sleep 0.1
done
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$line"
LOOK
line=$(env -u QT_QPA_PLATFORM xvfb-run -a bash "$work/look.sh" "$work")
echo "$line"
[[ $line == *'("vistrel" "vistrel")'* ]] || { echo "FAIL: the window's class is not (\"vistrel\" \"vistrel\")"; exit 1; }
[[ $line == *'"Vistrel  <sample.txt>": ('* ]] || { echo "FAIL: the caption changed"; exit 1; }
