#!/usr/bin/env bash
# Builds a sample release, packs and seals it, and runs the installer on it in
# this terminal.
#   demo.sh BUILD_DIR fresh     a fresh install into a directory of your choice
#   demo.sh BUILD_DIR upgrade   an upgrade of an old installation
set -eu

build=${1:-build}
mode=${2:-fresh}
bin=$(cd "$build/bin" && pwd)
root=$(pwd)/demo

if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "The demo runs the installer in your terminal: start it from an interactive shell." >&2
  exit 1
fi

# The host directory a typed (upper-cased) directory name stands for: each
# component is matched without regard to case, as the installer does.
host_path() {
  local path=/ part match
  IFS=/ read -r -a parts <<< "${1#/}"
  for part in "${parts[@]}"; do
    match=$(find "$path" -mindepth 1 -maxdepth 1 -iname "$part" -print -quit 2>/dev/null)
    path=${match:-$path/$part}
  done
  echo "$path"
}

# The release: 19 sample files, the installer file that carries them, and the
# sealed release archive that holds the installer.
sh "$(dirname "$0")/make-release.sh" "$bin" "$root"
mkdir -p "$root/start"

# The user has unpacked the archive into a directory and starts from there.
cp "$root/dist/TW152OS2.EXE" "$root/dist/TW152OS2.ZIP" "$root/start/"

target="$root/tarnwick"
if [ "$mode" = upgrade ]; then
  # An old installation with its configuration, and stand-ins for the old
  # product's export command and for PKZIP, which the installer runs through
  # the command interpreter in the target directory.
  mkdir -p "$target"
  for f in TW.EXE TWMAILER.EXE TWMAILER.OVR TWEDIT.EXE TWUTIL.EXE TW00.151 TW01.151 TW03.151 \
           DATABASE.DAT DATABASE.IX TWQUEUE.DAT ORDER-TW.USA; do
    printf 'old 1.51 file %s\n' "$f" > "$target/$f"
  done
  printf 'old nodelist\n' > "$target/NODELIST.AUT"
  printf 'modem settings\n' > "$target/MODEM.DSI"
  cat > "$target/TW" <<'SH'
#!/bin/sh
# Stand-in for the old product's command: TW EXPORT FILE writes its settings.
[ "$1" = EXPORT ] && printf 'exported configuration of 1.51\n' > "$2"
sleep 1
SH
  cat > "$target/PKZIP" <<'SH'
#!/bin/sh
# Stand-in for PKZIP: PKZIP ARCHIVE PATTERN... packs the matching files.
archive=$1; shift
sleep 1
exec zip -q "$archive" $(for p in "$@"; do ls | grep -i -x "$(echo "$p" | sed 's/\./\\./g; s/\*/.*/g')"; done)
SH
  chmod +x "$target/TW" "$target/PKZIP"
  printf '%s\r\n%s\r\n' "$root/start" "$target" > "$root/start/TARNWIK.INS"
  echo "Upgrade demo: the old installation is in $target."
else
  echo "Fresh-install demo: try a new directory such as $target."
fi
echo "The release archive is $root/start/TW152OS2.ZIP."
echo "Press Enter to start the installer."
read -r _

cd "$root/start"
status=0
./TW152OS2.EXE || status=$?
echo "[demo] The installer ended with exit code $status."
echo "[demo] Press Enter for a summary."
read -r _
if [ -f "$root/start/TARNWIK.INS" ]; then
  target=$(sed -n 2p "$root/start/TARNWIK.INS" | tr -d '\r')
  echo "[demo] TARNWIK.INS remembers: $(head -n 1 "$root/start/TARNWIK.INS" | tr -d '\r') and $target"
  echo "[demo] The install directory now holds:"
  ls -l --time-style=+'%Y-%m-%d %H:%M:%S' "$(host_path "$target")" || true
fi
echo "[demo] The sample release holds stand-in files that twsample made, not the mail"
echo "[demo] program itself: there is nothing to run, so \"./TW\" would find no command."
