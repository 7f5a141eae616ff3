#!/usr/bin/env bash
# Builds the Debian package from the build folder given, unpacks it into a
# temporary root and runs the installed program on the installed example
# defaults file, as a user would in a folder of their own.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/brantover_*.deb)
info=$(dpkg-deb --info "$deb")
[[ "$info" == *"Package: brantover"* ]]
dpkg-deb -x "$deb" "$work/root"

# The companion tools are in the package when this build has them.
expected=(usr/bin/brantover usr/share/man/man1/brantover.1 usr/share/doc/brantover/Brantover.DEF)
for tool in brantover-plot brantover-design; do
  [ -x "$build/$tool" ] && expected+=("usr/bin/$tool" "usr/share/man/man1/$tool.1")
done
for f in "${expected[@]}"; do
  [ -e "$work/root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done

mkdir "$work/filters"
cp "$work/root/usr/share/doc/brantover/Brantover.DEF" "$work/filters/"
cd "$work/filters"
printf '\n\n\n\n\n\n\n\n\n\n\n\n1\n\n3\n' | "$work/root/usr/bin/brantover" > console.txt
grep -q "Tchebyscheff Bandpass Filter Response" console.txt
grep -q "Output data stored in User filename: filter.txt" filter.txt
[ "$(grep -c 'MHz' filter.txt)" -ge 4 ]
if [ -x "$build/brantover-design" ]; then
  "$work/root/usr/bin/brantover-design" filter.txt --touchstone filter.s2p > design.txt
  grep -q "Tchebyscheff bandpass filter of 5 resonators" design.txt
  grep -q "^# MHZ S DB R 50" filter.s2p
fi
if [ -x "$build/brantover-plot" ]; then
  "$work/root/usr/bin/brantover-plot" --csv filter.txt > filter.csv
  # Lines naming the filter, then the header row and 41 rows.
  grep -q "^# Report 1 of filter.txt (line 3): Tchebyscheff Bandpass filter" filter.csv
  [ "$(grep -vc '^#' filter.csv)" -eq 42 ]
fi
echo "package installs and runs"
