// A file's name in a directory, as the screens show it and the platform
// takes it.
#pragma once

#include "screen/pstring.h"

// dir and name joined by '/' when dir is a Linux path (it holds a '/'), by
// the DOS '\' otherwise; nothing is put between them when dir already ends
// with a separator.
PString FileInDir(const PString& dir, const char* name);
