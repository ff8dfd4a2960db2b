#!/bin/sh
# Makes a complete sample release from the built programs:
#   OUT/release/               the 19 sample files
#   OUT/dist/TW152OS2.EXE      the installer file that carries them
#   OUT/dist/TW152OS2.ZIP      the sealed release archive holding the installer
# Usage: make-release.sh BIN_DIR OUT_DIR
set -eu
bin=$1
out=$2
rm -rf "$out"
mkdir -p "$out/release" "$out/dist"
"$bin/twsample" "$out/release"
"$bin/twpack" pack "$bin/twinstall" "$out/release" "$out/dist/TW152OS2.EXE"
(cd "$out/dist" && zip -q -X TW152OS2.ZIP TW152OS2.EXE)
"$bin/twseal" seal "$out/dist/TW152OS2.ZIP" >/dev/null
