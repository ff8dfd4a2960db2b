// POSIX file helpers shared by the file services of the host room: error
// mapping, whole transfers and the one way files are created. Internal to
// the host room.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

// The DOS error code (2, 3, 4, 5 or 30) for a host call on hostPath that
// failed with err. A missing name is error 2 when its directory exists, else
// 3; an I/O error is 30, for the name may be there all the same.
int DosErrorFromErrno(int err, const char* hostPath);

// For a call that looks a name up or reads a directory (lstat, stat,
// opendir, readdir): true when it failed without an answer, an I/O error
// say, rather than for the name's absence, a refusal or a name no path can
// take. The name may be there all the same.
bool LookupFailed(int err);

// Moves up to count bytes, retrying interrupted and partial transfers, and
// returns the number moved (fewer only at end of file or on an error).
size_t ReadFully(int fd, void* buffer, size_t count);
size_t WriteFully(int fd, const void* buffer, size_t count);

// Opens an existing regular file for reading; descriptor or negated DOS error.
// Refuses (-5) anything that is not a regular file, and a file that cannot be
// read (its owner-read bit clear, whoever runs the installer); -30 when what
// it is could not be read.
int OpenHostFile(const char* hostPath);

// Creates or truncates hostPath with mode 0666 & ~umask; descriptor or
// negated DOS error. Refuses (-5) an existing read-only
// file, a directory or any other non-regular file, and never follows a
// symbolic link, so a link planted under the target name cannot redirect
// the write.
int CreateHostFile(const char* hostPath);

// Creates hostPath as a new file (mode as above); refuses any name that
// exists, a link included. Descriptor, or -1 with errno set.
int CreateNewHostFile(const char* hostPath);

// The umask as the program found it (InitProgram takes the owner's bits out
// of the one in force), for the programs it starts.
extern mode_t UserUmask;

// A descriptor as a DOS handle. One that does not fit in 16 bits is closed
// and refused, as DOS refuses an open when its handle table is full.
int16_t AsDosHandle(int fd);

// StageCreate, which tries a file without a name first (unnamed set) and
// falls back on a hidden name made with O_EXCL.
int16_t OpenStagingFile(const char* name, bool unnamed);

// The packed DOS date and time (local) as a host time.
struct timespec HostTimeFromDos(uint32_t packedDateTime);
