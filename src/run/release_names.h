// The names under which the release travels: the installer file and the
// release archive beside it.
#pragma once

// The installer's distribution name. The release archive that carries it is
// named by its first nine characters and "ZIP": TW152OS2.ZIP.
inline constexpr char kDistributionName[] = "TW152OS2.EXE";
constexpr int kArchiveStemLength = 9;  // "TW152OS2."
inline constexpr char kArchiveExtension[] = "ZIP";

// The archive's name, composed when compiling, so the screens write it as
// one string.
struct ArchiveFileName {
  char text[sizeof kDistributionName];
};
constexpr ArchiveFileName ComposeArchiveName() {
  ArchiveFileName name{};
  for (int i = 0; i < kArchiveStemLength; ++i) name.text[i] = kDistributionName[i];
  for (int i = 0; kArchiveExtension[i]; ++i)
    name.text[kArchiveStemLength + i] = kArchiveExtension[i];
  return name;
}
inline constexpr ArchiveFileName kArchiveName = ComposeArchiveName();
