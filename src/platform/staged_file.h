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
// 0 or a DOS error.
int StageSetTime(int16_t handle, uint32_t packedDateTime);

// Starts writing the staged file's bytes to the disk without waiting, so
// that StageFlush later has little left to wait for.
void StageStartWriteback(int16_t handle);

// Waits until the staged file's bytes and date are on the disk. 0 or a DOS
// error.
int StageFlush(int16_t handle);

// 0 when `name` can take a new file: it is free, a writable regular file or
// a symbolic link (the link itself is replaced, its target never touched).
// A read-only regular file takes one only when `cleared` says the run will
// clear and delete it first. A directory or anything else refuses with 5,
// and so does an immutable or append-only file, or a current directory that
// is either, where no rename can put a file in place.
int StageNameFree(const char* name, bool cleared);

// Gives the staged file its hidden staging name if it has none yet, ready
// for the rename: the last step that needs room on the disk. 0 or a DOS
// error.
int StageLink(int16_t handle, const char* name);

// Checks the name (StageNameFree, nothing cleared), links the staged file,
// renames it over `name` in one step and closes it. 0, or a DOS error after
// which the staging file is gone.
int StageCommit(int16_t handle, const char* name);

// Closes the staged file and removes its staging name, if it has one. A
// negative handle is ignored.
void StageDiscard(int16_t handle, const char* name);
