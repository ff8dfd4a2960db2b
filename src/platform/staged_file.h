// Staged files: a file is written in full where no name shows it, then put
// in place under its final name by one atomic rename. So no name ever holds
// a partial file, whenever the run ends, and no write ever passes through a
// symbolic link or into a file that has another name.
#pragma once

#include <cstdint>

// Every name here is a file name in the current directory.

// Creates an empty staging file for `name`, written through DosWrite. Where
// the filesystem allows it has no name at all and vanishes with the
// process; elsewhere it has a hidden staging name derived from `name`,
// which StageDiscard removes, or the next StageCreate for the same name when
// this run was killed. Returns a handle, or the negated DOS error.
int16_t StageCreate(const char* name);

// Sets the staged file's date and time (packed DOS date and time, local).
void StageSetTime(int16_t handle, uint32_t packedDateTime);

// Checks that the staged file may take `name` and gives it its staging name
// if it has none yet, ready for the rename: the last step that needs room
// on the disk. The name may be free, a writable regular file or a symbolic
// link (the link itself is replaced, its target never touched); a read-only
// file, a directory or anything else refuses it with 5. A file that will
// replace another is put on disk first. 0 or a DOS error.
int StagePrepare(int16_t handle, const char* name);

// Prepares the staged file, renames it over `name` in one step and closes
// it. 0, or a DOS error after which the staging file is gone.
int StageCommit(int16_t handle, const char* name);

// Closes the staged file and removes its staging name, if it has one. A
// negative handle is ignored.
void StageDiscard(int16_t handle, const char* name);
