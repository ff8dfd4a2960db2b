// The six handle operations that move bulk bytes: the installer's own file,
// the extracted files and the release archive.
#pragma once

#include <cstdint>

// DOS error codes that the handle and file services report (negated where a
// handle is expected).
enum DosErrorCode : int16_t {
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosWriteFault = 29,  // a name that nothing refused could not be removed
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosReadFault = 30,  // the disk did not answer: a name could not be looked up or read
};

// Opens an existing file for read/write access with sharing allowed.
// Returns a handle (>= 0) or the negated DOS error: -2/-3 when the file or its
// path is missing, -5 when it cannot be read (owner-read bit clear) or is not
// a regular file, -30 when the disk did not answer whether it is there. The host descriptor itself
// is read-only, so a read-only file opens: the installer only reads through these handles, its own
// file may sit on read-only media, and Linux refuses write access to a running executable.
int16_t DosOpen(const char* name);

// Creates or truncates a file (archive attribute). Never follows a symbolic
// link. Returns a handle or the negated DOS error (-5 for an existing
// read-only file or a directory).
int16_t DosCreate(const char* name);

// Creates a new file. A writable file or a link under the name is removed
// first, never truncated or followed, as create-or-truncate would leave
// it; a read-only file or a directory stays and the create fails with -5.
int16_t DosCreateNew(const char* name);

// Return the number of bytes moved. A failure returns 0, never an error
// code, so a failure can never pass for a full transfer.
uint16_t DosRead(int16_t handle, uint16_t count, void* buffer);
uint16_t DosWrite(int16_t handle, uint16_t count, const void* buffer);

// After a DosWrite that moved fewer bytes than asked: true when it stopped
// because the disk, or the user's quota, was full.
bool DosWriteFoundDiskFull();

// Moves to an absolute offset from the start of the file; the new position is
// not reported. A negative offset leaves the position where it was.
void DosSeek(int16_t handle, int32_t offset);

void DosClose(int16_t handle);

// The size of the open file, clamped to 2^31 - 1; 0 for a failed handle.
int32_t DosFileSize(int16_t handle);
