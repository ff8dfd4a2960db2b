/*
 * Joins a directory and a name; an empty directory still gets a backslash, since last() returns 0
 * for it.
 */
#include "run/file_in_dir.h"

PString FileInDir(const PString& dir, const char* name) {
  PString path = dir;
  bool hostPath = false;
  for (int i = 0; i < dir.len; ++i) hostPath = hostPath || dir[i] == '/';
  if (dir.last() != '/' && dir.last() != '\\') path.Append(hostPath ? '/' : '\\');
  path.Append(name);
  return path;
}
