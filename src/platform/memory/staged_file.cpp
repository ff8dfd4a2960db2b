// Staged files in memory (see memory_files.h): a staged file has no name
// until its commit binds it to one.
#include "platform/staged_file.h"

#include "platform/dos_file.h"
#include "platform/memory/memory_store.h"

int16_t StageCreate(const char*) {
  return MemoryOpen(std::make_shared<MemoryFile>());
}

void StageSetTime(int16_t handle, uint32_t packedDateTime) {
  if (MemoryHandle* h = MemoryHandleOf(handle)) h->file->packedDateTime = packedDateTime;
}

int StagePrepare(int16_t handle, const char*) {
  return MemoryHandleOf(handle) ? 0 : kDosInvalidHandle;
}

int StageCommit(int16_t handle, const char* name) {
  MemoryHandle* h = MemoryHandleOf(handle);
  if (!h) return kDosInvalidHandle;
  MemoryBind(name, h->file);
  MemoryClose(handle);
  return 0;
}

void StageDiscard(int16_t handle, const char*) {
  MemoryClose(handle);
}
