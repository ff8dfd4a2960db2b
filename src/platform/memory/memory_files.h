// Files kept in memory, for the fuzz targets. A fuzzing build can link this
// room's dos_file.cpp and staged_file.cpp in place of the host room's: the
// handle operations and staged files then never reach a disk, and a target
// that feeds its bytes through them runs thousands of inputs a second where
// real files allow a few hundred. The installer never links this room.
//
// Names are taken as given (no drive, case or separator rules) in one flat
// directory. Only the handle operations and staged files live here: a build
// with this room does not link the host room's text files, and every other
// file service still works on the host's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MemoryFile {
  std::string bytes;
  uint32_t packedDateTime = 0;  // packed DOS date and time as set by StageSetTime; 0 if never
};

// Puts a new file with these bytes under `name`, in place of whatever stood there.
void MemoryFilePut(const char* name, const void* bytes, size_t size);

// The file under `name`, or null when there is none. A change to it shows
// through every handle open on it.
MemoryFile* MemoryFileFind(const char* name);

// How many names there are.
int MemoryFileCount();

// Removes every name. A file still open stays readable through its handle.
void MemoryFilesClear();

// How many handles are open (staged files included).
int MemoryOpenHandles();
