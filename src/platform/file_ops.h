// File and directory services besides the handle operations. Each returns 0
// on success or a DOS error code; callers that ignore failures simply drop it.
// kDosReadFault always means the name could not be looked up: it may be there.
#pragma once

#include <cstdint>

// Fails on read-only files and directories (5). A link is removed, not
// followed. A name that none of these rules refused but that could not be
// removed all the same gives kDosWriteFault; one that could not even be
// looked up (the disk did not answer) gives kDosReadFault. With `cleared` a read-only file
// goes too, as clearing its attributes and deleting it does on DOS, but its
// mode is never changed: a file that has another name (a hard link) keeps
// it there.
int DosDelete(const char* name, bool cleared = false);

// Fails when `to` already exists: DOS never overwrites on rename.
int DosRename(const char* from, const char* to);

// Sets the attributes to none: clears read-only (sets the owner-write bit).
// Only regular files: a link is refused, so its target keeps its mode.
int DosClearAttributes(const char* name);

// Sets the access and modification times to the packed DOS date/time (local
// time; date in the high 16 bits, time in the low 16 bits). Refuses what the
// read/write open of DOS would refuse: a read-only file, a directory. A link
// gets its own times; its target is not touched.
int DosSetFileTime(const char* name, uint32_t packedDateTime);

// One level, mode 0777 & ~umask. The new name is on the disk when it
// returns 0.
int DosMakeDir(const char* name);

// Waits until the file's bytes and date are on the disk (DOS: commit file).
// Only a regular file that DosOpen opens; anything else, or a flush that
// fails, is left as it is.
void DosCommitFile(const char* name);

// A name with a drive letter switches drive first; a bare "X:" keeps the
// current directory. An empty name changes nothing.
int DosChangeDir(const char* name);

// The current directory as the host reports it (absolute path). Cut to fit.
void DosCurrentDir(char* out, int size);

// Free bytes on the current directory's filesystem, clamped to 2^31 - 1.
int32_t DosFreeSpace();

// Packs a broken-down local date and time into the DOS form: date in the high
// 16 bits ((year - 1980) * 512 + month * 32 + day), time in the low 16 bits
// (hour * 2048 + minute * 32 + second / 2).
uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);
