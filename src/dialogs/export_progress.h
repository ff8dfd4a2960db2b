#pragma once

#include "screen/pstring.h"

// The progress screen; on an upgrade it first exports the configuration and
// archives it through the command interpreter.
void ShowExportAndProgress();

// Deletes archive, then packs the files matching the blank-separated patterns
// into a new one with PKZIP.
void ArchiveFiles(const PString& archive, const PString& files);
