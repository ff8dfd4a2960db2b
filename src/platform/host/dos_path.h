// Internal to the host room.
// Translation of DOS-style names from the logic into host paths. Every file,
// directory and search operation of the platform layer goes through it.
#pragma once

#include <cstddef>

// Writes the host path for `name` into out (size bytes, zero-terminated).
// Rules:
//  - both '\' and '/' separate components;
//  - a leading "X:" followed by a separator means the filesystem root, a bare
//    "X:" the current directory;
//  - each component that exists is matched without regard to case (an exact
//    match wins); a component that does not exist keeps its spelling.
// Returns false when the result does not fit.
bool DosPathToHost(const char* name, char* out, size_t size);
