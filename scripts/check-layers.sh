#!/bin/sh
# Lists every include in src/ that goes against the layer order, and fails
# when there is one. Layers, highest first; each may include only its own
# and lower ones:
#   driver > dialogs > integrity, payload > run > screen > platform
# integrity and payload stand side by side and do not include each other.
# Inside platform/, the logic sees only the seam (the headers directly in
# src/platform/); behind it, kit/ may use terminal/, while host/ and
# terminal/ use nothing but themselves. Each seam header belongs to the room
# that implements it; memory/, which stands in for part of host/ in the
# fuzzing build, may include host/'s seam headers but nothing behind them.
# The logic also includes no host system header: files, processes and the
# terminal are the platform's business.
set -eu
cd "$(dirname "$0")/../src"

grep -rn --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' . |
  sed 's#^\./##' | awk -F: '
function room(path,   parts) {
  split(path, parts, "/")
  if (parts[1] != "platform") return parts[1]
  if (parts[3] != "") return "platform/" parts[2]
  if (path in seam) return seam[path]
  return "platform/?"
}
function rank(r) {
  if (r == "driver") return 6
  if (r == "dialogs") return 5
  if (r == "integrity" || r == "payload") return 4
  if (r == "run") return 3
  if (r == "screen") return 2
  return 1
}
# Pre: neither side is a logic file including a platform header (checked
# apart: the logic may include any seam header).
function allowed(from, to) {
  if (from == to || to == "platform/seam") return 1
  if (from == "platform/memory" && to == "platform/host") return seamHeader
  if (from !~ /^platform/) return rank(to) < rank(from)
  return from == "platform/kit" && to == "platform/terminal"
}
BEGIN {
  split("command dir_search dos_file environment file_ops program shell_path staged_file target_dir text_file", h, " ")
  for (i in h) seam["platform/" h[i] ".h"] = "platform/host"
  split("kit bios video", k, " ")
  for (i in k) seam["platform/" k[i] ".h"] = "platform/kit"
  seam["platform/screen_size.h"] = "platform/seam"
  split("unistd.h fcntl.h dirent.h termios.h signal.h poll.h sys/stat.h sys/types.h sys/wait.h sys/ioctl.h sys/statvfs.h term.h curses.h", s, " ")
  for (i in s) hostHeader[s[i]] = 1
  bad = 0
}
{
  file = $1; line = $2
  text = $0; sub(/^[^:]*:[^:]*:/, "", text)
  from = room(file)
  if (match(text, /"[^"]+"/)) {
    target = substr(text, RSTART + 1, RLENGTH - 2)
    to = room(target)
    # The logic may include a seam header, never a room behind it.
    if (from !~ /^platform/ && to ~ /^platform\// && to != "platform/seam" && target ~ /^platform\/[^\/]+\//) {
      printf "%s:%s: %s reaches behind the platform seam\n", file, line, target; bad = 1; next
    }
    if (from !~ /^platform/ && to ~ /^platform/) next
    seamHeader = target in seam
    if (!allowed(from, to)) {
      printf "%s:%s: %s (%s) includes %s (%s)\n", file, line, file, from, target, to; bad = 1
    }
  } else if (from !~ /^platform/ && match(text, /<[^>]+>/)) {
    target = substr(text, RSTART + 1, RLENGTH - 2)
    if (target in hostHeader) {
      printf "%s:%s: host system header <%s> outside the platform\n", file, line, target; bad = 1
    }
  }
}
END { exit bad }
'
