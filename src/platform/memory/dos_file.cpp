// The handle operations on files in memory (see memory_files.h).
#include "platform/dos_file.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/memory/memory_store.h"

int16_t DosOpen(const char* name) {
  std::shared_ptr<MemoryFile> file = MemoryLookUp(name);
  return file ? MemoryOpen(std::move(file)) : -kDosFileNotFound;
}

int16_t DosCreate(const char* name) {
  std::shared_ptr<MemoryFile> file = MemoryLookUp(name);
  if (file) {
    // Emptied in place, not replaced: handles already open on the file see it empty and keep their
    // positions.
    file->bytes.clear();
  } else {
    file = std::make_shared<MemoryFile>();
    MemoryBind(name, file);
  }
  return MemoryOpen(std::move(file));
}

int16_t DosCreateNew(const char* name) {
  auto file = std::make_shared<MemoryFile>();
  MemoryBind(name, file);
  return MemoryOpen(std::move(file));
}

uint16_t DosRead(int16_t handle, uint16_t count, void* buffer) {
  MemoryHandle* h = MemoryHandleOf(handle);
  // A position at or past the end must return here, as the unsigned subtraction below would wrap.
  if (!h || h->position >= h->file->bytes.size()) return 0;
  // With 10 bytes, position 8 and count 5, this gives 2.
  const size_t n = std::min<size_t>(count, h->file->bytes.size() - h->position);
  memcpy(buffer, h->file->bytes.data() + h->position, n);
  h->position += n;
  return static_cast<uint16_t>(n);
}

// Past the end, the gap reads as zeros, as on the host.
uint16_t DosWrite(int16_t handle, uint16_t count, const void* buffer) {
  MemoryHandle* h = MemoryHandleOf(handle);
  if (!h) return 0;
  std::string& bytes = h->file->bytes;
  // Grows only when the write ends past the last byte: 4 bytes at position 8 of a 5-byte file make
  // it 12, with bytes 5 to 7 zero.
  if (bytes.size() < h->position + count) bytes.resize(h->position + count);
  memcpy(bytes.data() + h->position, buffer, count);
  h->position += count;
  return count;
}

// Memory never fills.
bool DosWriteFoundDiskFull() {
  return false;
}

void DosSeek(int16_t handle, int32_t offset) {
  MemoryHandle* h = MemoryHandleOf(handle);
  // May land past the end; the size changes only when a write follows. A negative offset leaves
  // the position alone.
  if (h && offset >= 0) h->position = static_cast<size_t>(offset);
}

void DosClose(int16_t handle) {
  MemoryClose(handle);
}

int32_t DosFileSize(int16_t handle) {
  MemoryHandle* h = MemoryHandleOf(handle);
  if (!h) return 0;
  // Capped, since a larger size would not fit the signed result.
  return h->file->bytes.size() > INT32_MAX ? INT32_MAX
                                           : static_cast<int32_t>(h->file->bytes.size());
}
