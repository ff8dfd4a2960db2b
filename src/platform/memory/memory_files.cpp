/*
 * Keeps two tables: names to shared file objects, and handle slots to a file and a position. Names
 * and open handles share ownership, so rebinding or clearing a name leaves an open file alive
 * until its last handle closes. Once a file is open, its handle alone reaches it, whatever its
 * name does.
 */
#include "platform/memory/memory_files.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_file.h"
#include "platform/memory/memory_store.h"

namespace {

// Handles start far above any descriptor the process holds, so that one
// handed to a host call by mistake fails there instead of reaching a real
// file.
constexpr int16_t kFirstHandle = 1000;
constexpr int kHandleCount = 64;

std::map<std::string, std::shared_ptr<MemoryFile>, std::less<>> names;
MemoryHandle handles[kHandleCount];

}  // namespace

std::shared_ptr<MemoryFile> MemoryLookUp(const char* name) {
  auto it = names.find(std::string_view(name));
  return it == names.end() ? nullptr : it->second;
}

void MemoryBind(const char* name, std::shared_ptr<MemoryFile> file) {
  names[name] = std::move(file);
}

int16_t MemoryOpen(std::shared_ptr<MemoryFile> file) {
  for (int slot = 0; slot < kHandleCount; ++slot) {
    // A null file marks a free slot, so callers must pass a real one, or the slot would be handed
    // out again.
    if (handles[slot].file) continue;
    handles[slot] = {std::move(file), 0};
    return static_cast<int16_t>(kFirstHandle + slot);
  }
  return -kDosTooManyFiles;
}

MemoryHandle* MemoryHandleOf(int16_t handle) {
  // Handle 1003 is slot 3; a negative error code passed as a handle gives a negative slot, hence
  // null.
  const int slot = handle - kFirstHandle;
  if (slot < 0 || slot >= kHandleCount || !handles[slot].file) return nullptr;
  return &handles[slot];
}

void MemoryClose(int16_t handle) {
  if (MemoryHandle* h = MemoryHandleOf(handle)) *h = {};
}

void MemoryFilePut(const char* name, const void* bytes, size_t size) {
  auto file = std::make_shared<MemoryFile>();
  file->bytes.assign(static_cast<const char*>(bytes), size);
  MemoryBind(name, std::move(file));
}

MemoryFile* MemoryFileFind(const char* name) {
  // The pointer owns nothing: it is valid only while a name or handle holds the file.
  return MemoryLookUp(name).get();
}

int MemoryFileCount() {
  return static_cast<int>(names.size());
}

void MemoryFilesClear() {
  names.clear();
}

int MemoryOpenHandles() {
  int open = 0;
  for (const MemoryHandle& h : handles) open += h.file != nullptr;
  return open;
}
