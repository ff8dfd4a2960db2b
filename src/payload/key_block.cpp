// The key block of the installer image. Nothing refers to it: the installer
// reads its keys from its own file. The link keeps the section and puts it at
// kKeyBlockOffset (cmake/image.ld.in).
#include "payload/release_layout.h"

namespace {
[[gnu::used, gnu::section(".twkeys")]] constexpr KeyBlock kImageKeyBlock = kKeyBlock;
}  // namespace
