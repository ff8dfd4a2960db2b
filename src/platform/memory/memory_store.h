// Internal to the memory room: the names and the open handles that its
// dos_file.cpp and staged_file.cpp share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/memory/memory_files.h"

struct MemoryHandle {
  std::shared_ptr<MemoryFile> file;  // null: the handle is free
  size_t position = 0;
};

// The file under `name`, or null.
std::shared_ptr<MemoryFile> MemoryLookUp(const char* name);

// Puts `file` under `name`, in place of whatever stood there.
void MemoryBind(const char* name, std::shared_ptr<MemoryFile> file);

// A handle on `file`, at position 0; -kDosTooManyFiles when all are in use.
int16_t MemoryOpen(std::shared_ptr<MemoryFile> file);

// The open handle, or null for any other number.
MemoryHandle* MemoryHandleOf(int16_t handle);

// Frees the handle; any other number is ignored.
void MemoryClose(int16_t handle);
