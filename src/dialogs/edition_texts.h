// The edition panel's stored texts. The banner rows and lines A and B are
// kept scrambled in the image (each character XORed with a one-byte
// constant, the length plain), so they do not stand in the file as text.
#pragma once

#include <cstdint>

#include "screen/pstring.h"

// Display row n (1 to 7) of the banner: stored rows 1, 2, 3, 2, 4, 5, 6.
PString BannerRow(int n);
PString LineA();  // 21 characters, over the sixth banner row
PString LineB();  // 19 characters

PString Unscramble1(const PString& s);
PString Unscramble2(const PString& s);

// Stored plain.
extern const char kMakerCredit[];   // 32 characters
extern const char kSerialCredit[];  // 47 characters
