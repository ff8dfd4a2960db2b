// The state file TARNWIK.INS: any bytes loaded, saved and loaded again.
//
// Input: byte 0 bit 0 set means there is no state file; the rest is the
// file's content. Properties: the load keeps what the lines say (lines end
// at CR LF, LF or a lone CR; at most 255 bytes of each are kept; a missing
// file or line leaves the value as it was); the save writes the two values
// with CR LF; loading the saved file gives the same values back.
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "run/run_state.h"
#include "run/state_file.h"

namespace {

constexpr const char* kName = "TARNWIK.INS";

// The file's lines, each without its line end.
std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < content.size()) {
    size_t end = content.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(content.substr(at));
      break;
    }
    lines.push_back(content.substr(at, end - at));
    at = end + (content.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::string Value(const PString& s) {
  return std::string(s.text, s.len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::WorkIn workIn(fuzz::ScratchDir());
  if (size == 0) return 0;
  const bool noFile = data[0] & 1;
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  unlink(kName);
  if (!noFile) FUZZ_CHECK(fuzz::WriteFile(kName, content.data(), content.size()), kName);

  const std::string oldRelease = "/OLD/RELEASE", oldInstall = "/OLD/INSTALL";
  ReleaseDir.Assign(oldRelease.c_str());
  InstallDir.Assign(oldInstall.c_str());
  LoadInstallState();
  std::string wantRelease = oldRelease, wantInstall = oldInstall;
  if (!noFile) {
    const std::vector<std::string> lines = Lines(content);
    if (lines.size() > 0) wantRelease = lines[0].substr(0, 255);
    if (lines.size() > 1) wantInstall = lines[1].substr(0, 255);
  }
  FUZZ_CHECK(Value(ReleaseDir) == wantRelease, "ReleaseDir after the load");
  FUZZ_CHECK(Value(InstallDir) == wantInstall, "InstallDir after the load");

  SaveInstallState();
  std::string saved;
  FUZZ_CHECK(fuzz::ReadFile(kName, saved), "the saved file");
  FUZZ_CHECK(saved == wantRelease + "\r\n" + wantInstall + "\r\n", "the saved bytes");

  ReleaseDir.Assign("/OTHER");
  InstallDir.Assign("");
  LoadInstallState();
  FUZZ_CHECK(Value(ReleaseDir) == wantRelease, "ReleaseDir after the reload");
  FUZZ_CHECK(Value(InstallDir) == wantInstall, "InstallDir after the reload");
  return 0;
}
