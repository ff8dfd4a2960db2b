// Staged files in memory (see memory_files.h): a staged file has no name
// until its commit binds it to one.
#include "platform/staged_file.h"

#include "platform/dos_file.h"
#include "platform/memory/memory_store.h"

int16_t StageCreate(const char*) {
  return MemoryOpen(std::make_shared<MemoryFile>());
}

int StageSetTime(int16_t handle, uint32_t packedDateTime) {
  MemoryHandle* h = MemoryHandleOf(handle);
  if (!h) return kDosInvalidHandle;
  h->file->packedDateTime = packedDateTime;
  return 0;
}

void StageStartWriteback(int16_t) {}

// Memory is as durable as it gets here.
int StageFlush(int16_t handle) {
  return MemoryHandleOf(handle) ? 0 : kDosInvalidHandle;
}

int StageNameFree(const char*, bool) {
  return 0;
}

int StageLink(int16_t handle, const char*) {
  return StageFlush(handle);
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
