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

# The package depends on the package of every shared library its programs
# link (brantover-design's come with Ceres Solver); those packages bring
# what their libraries link in turn.
depends=", $(dpkg-deb -f "$deb" Depends)"
for program in "$work"/root/usr/bin/*; do
  while read -r needed; do
    lib=$(ldd "$program" | awk -v n="$needed" '$1 == n && $3 ~ /^\// { print $3 }')
    [ -n "$lib" ] || { echo "${program##*/} needs $needed, which is not installed"; exit 1; }
    real=$(readlink -f "$lib")
    # A merged /usr: dpkg may know the library under /lib.
    owner=$(dpkg -S "$real" 2>/dev/null || dpkg -S "${real#/usr}" 2>/dev/null) || continue
    package=${owner%%:*}
    if [[ "$depends" != *", $package"* && "$depends" != *"| $package"* ]]; then
      echo "${program##*/} needs $lib of $package; the package depends on${depends#,}"
      exit 1
    fi
  done < <(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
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
  "$work/root/usr/bin/brantover-design" filter.txt \
    --fit "$work/root/usr/share/doc/brantover/measured.s2p" > fit.txt
  grep -q "resonator 3: 1.24 MHz low: raise its frequency" fit.txt
fi
if [ -x "$build/brantover-plot" ]; then
  "$work/root/usr/bin/brantover-plot" --csv filter.txt > filter.csv
  # Lines naming the filter, then the header row and 41 rows.
  grep -q "^# Report 1 of filter.txt (line 3): Tchebyscheff Bandpass filter" filter.csv
  [ "$(grep -vc '^#' filter.csv)" -eq 42 ]
fi
echo "package installs and runs"
