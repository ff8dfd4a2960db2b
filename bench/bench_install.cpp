// The installer beside what a user would otherwise run, on one release.
//
//   bench_install [MEGABYTES [ROUNDS]]      (defaults: 400 MB, 5 rounds)
//
// Makes a release of that size (19 files, half of it in the first), packs
// the installer file, a tar of the same files, and a stored ZIP of the
// installer file as the release archive. Then, with the page cache warm, it
// times in interleaved rounds (the order turns each round):
//   - the installer driven through its screens on a pseudo-terminal, from
//     F10 on the install-directory screen to its exit;
//   - `twpack extract` of the installer file;
//   - `tar -xf` of the tar;
//   - `cp` of the 19 files;
// and, over the release archive:
//   - the installer's archive check, from F10 on the release-directory
//     screen to the next screen;
//   - the lanes alone, in this process, over the archive read in chunks of
//     16384 bytes as the installer reads it;
//   - `cksum`.
// Every target directory is new and empty. It prints each median and its
// ratio to the installer's. Run with `make bench`.
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness/pty_session.h"
#include "harness/run_program.h"
#include "harness/temp_files.h"
#include "harness/terminal_keys.h"
#include "integrity/archive_trailer.h"
#include "integrity/lanes.h"
#include "payload/release_layout.h"
#include "run/release_names.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kScreenWaitMs = 30000;
constexpr int kRunWaitMs = 600000;

// The release and its copies, removed on every way out: they are large.
std::string workspaceDir;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "bench_install: %s\n", message.c_str());
  std::error_code ec;
  if (!workspaceDir.empty()) fs::remove_all(workspaceDir, ec);
  std::exit(1);
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Processor time, user and system, of this process (RUSAGE_SELF) or of its
// children that have ended (RUSAGE_CHILDREN).
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One run: the time that passed, and the processor time it took. On a busy
// machine the first stretches with the other work; the second much less.
struct Sample {
  double wall;
  double cpu;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Entry 1 takes half of the release; the other 18 share the rest in
// proportion 1 : 2 : ... : 18.
std::vector<uint64_t> EntrySizes(uint64_t total) {
  std::vector<uint64_t> sizes(kEntryCount);
  sizes[0] = total / 2;
  uint64_t rest = total - sizes[0];
  constexpr uint64_t kWeights = (kEntryCount - 1) * kEntryCount / 2;
  uint64_t given = 0;
  for (int n = 2; n <= kEntryCount; ++n) {
    sizes[n - 1] = n == kEntryCount ? rest - given : rest * (n - 1) / kWeights;
    given += sizes[n - 1];
  }
  return sizes;
}

// Bytes that do not repeat within a file (xorshift64), written a MiB at a time.
void WriteRelease(const std::string& dir, const std::vector<uint64_t>& sizes) {
  std::vector<uint64_t> block(1 << 17);
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (int n = 1; n <= kEntryCount; ++n) {
    std::ofstream out(dir + "/" + ReleaseFileName(n), std::ios::binary | std::ios::trunc);
    for (uint64_t left = sizes[n - 1]; left > 0;) {
      for (uint64_t& w : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        w = state;
      }
      size_t put = static_cast<size_t>(std::min<uint64_t>(left, block.size() * 8));
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(put));
      left -= put;
    }
    if (!out.flush()) Die("cannot write the release into " + dir);
  }
}

void MustRun(const std::vector<std::string>& argv, const std::string& workDir = "") {
  twtest::RunResult r =
      twtest::RunProgram({.argv = argv, .workDir = workDir, .timeoutMs = kRunWaitMs});
  if (r.exitCode != 0) Die(argv[0] + " failed (" + std::to_string(r.exitCode) + "): " + r.err);
}

// A new, empty directory at path.
void Fresh(const std::string& path, bool create) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (create) fs::create_directory(path, ec);
}

struct Workspace {
  twtest::TempDir temp;
  std::string release = temp / "release";  // the 19 files
  std::string start = temp / "start";      // the installer file and the archive
  std::string tar = temp / "release.tar";
  std::string target = temp / "T";  // as the installer spells a directory it makes
  uint64_t releaseBytes = 0;
  uint64_t largest = 0;
  std::string installer() const { return start + "/" + kDistributionName; }
  std::string archive() const { return start + "/" + kArchiveName.text; }
};

void MakeWorkspace(Workspace& w, uint64_t megabytes) {
  std::vector<uint64_t> sizes = EntrySizes(megabytes * 1000 * 1000);
  w.releaseBytes = megabytes * 1000 * 1000;
  w.largest = sizes[0];
  fs::create_directories(w.release);
  fs::create_directories(w.start);
  WriteRelease(w.release, sizes);
  MustRun(
      {twtest::BinPath("twpack"), "pack", twtest::BinPath("twinstall"), w.release, w.installer()});
  std::vector<std::string> tar = {"tar", "-cf", w.tar};
  for (int n = 1; n <= kEntryCount; ++n) tar.push_back(ReleaseFileName(n));
  MustRun(tar, w.release);
  // Stored, so that the archive is as large as the installer file. Too large
  // to seal: its trailer makes the lanes cover all of it, and the check fails.
  MustRun({"zip", "-q", "-X", "-0", "-j", w.archive(), w.installer()});
}

// The installer up to the release-directory screen.
void StartInstaller(twtest::PtySession& s, const Workspace& w) {
  if (!s.Start({.argv = {w.installer()}, .workDir = w.start})) Die("cannot open a pty");
  if (!s.WaitForText("Quorvale Edition", kScreenWaitMs)) Die("no title screen:\n" + s.ScreenDump());
  s.Send(" ");
  if (!s.WaitForText("SOFTWARE LICENSE AGREEMENT", kScreenWaitMs))
    Die("no terms:\n" + s.ScreenDump());
  s.Send("agree\r");
  if (!s.WaitForText("DIRECTORY CONTAINING RELEASE", kScreenWaitMs)) {
    Die("no release-directory screen:\n" + s.ScreenDump());
  }
}

// The processor time is the installer's whole run, its screens before F10
// included (a few milliseconds).
Sample TimeInstaller(const Workspace& w) {
  Fresh(w.target, false);
  double cpu = CpuSeconds(RUSAGE_CHILDREN);
  twtest::PtySession s;
  StartInstaller(s, w);
  s.Send(twtest::keys::kEsc);  // skip the archive check
  if (!s.WaitForText("DIRECTORY TO INSTALL TARNWICK", kScreenWaitMs)) {
    Die("no install-directory screen:\n" + s.ScreenDump());
  }
  s.Send(w.target);
  if (!s.WaitForText(w.target, kScreenWaitMs)) Die("target not typed:\n" + s.ScreenDump());
  Clock::time_point from = Clock::now();
  s.Send(twtest::keys::kF10);
  int code = s.WaitExit(kRunWaitMs);
  double took = Seconds(from);
  if (code != 0) Die("installer exit code " + std::to_string(code) + ":\n" + s.ScreenDump());
  if (!fs::exists(w.target + "/TWHELP.IDX")) Die("installer wrote no files:\n" + s.ScreenDump());
  return {took, CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

// Pumps in steps of a millisecond, so the time is taken when the text shows
// and not after the harness's wait for the frame to settle.
Sample TimeArchiveCheck(const Workspace& w) {
  double cpu = CpuSeconds(RUSAGE_CHILDREN);
  twtest::PtySession s;
  StartInstaller(s, w);
  Clock::time_point from = Clock::now();
  s.Send(twtest::keys::kF10);
  Clock::time_point deadline = from + std::chrono::milliseconds(kRunWaitMs);
  while (!s.ScreenContains("WARNING!") && !s.ScreenContains("DIRECTORY TO INSTALL")) {
    if (Clock::now() > deadline) Die("the archive check did not end:\n" + s.ScreenDump());
    s.Pump(1);
  }
  double took = Seconds(from);
  s.Send(twtest::keys::kEsc);  // cancel
  if (s.WaitExit(kScreenWaitMs) != 0) Die("installer did not cancel:\n" + s.ScreenDump());
  return {took, CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

Sample TimeCommand(const std::vector<std::string>& argv) {
  double cpu = CpuSeconds(RUSAGE_CHILDREN);
  Clock::time_point from = Clock::now();
  twtest::RunResult r = twtest::RunProgram({.argv = argv, .timeoutMs = kRunWaitMs});
  double took = Seconds(from);
  if (r.exitCode != 0) {
    Die(argv[0] + " failed (" + std::to_string(r.exitCode) + "): " + r.err);
  }
  return {took, CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

Sample TimeLanes(const std::string& path, int32_t covered) {
  double cpu = CpuSeconds(RUSAGE_SELF);
  Clock::time_point from = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) Die("cannot read " + path);
  std::setvbuf(f, nullptr, _IONBF, 0);  // one read per chunk, as the installer does
  static uint8_t chunk[kLaneChunkSize];
  uint16_t lanes[kLaneCount];
  StartLanes(lanes);
  for (int32_t left = covered; left > 0;) {
    size_t want = left < kLaneChunkSize ? static_cast<size_t>(left) : kLaneChunkSize;
    if (std::fread(chunk, 1, want, f) != want) Die("short read of " + path);
    UpdateLanes(lanes, chunk, static_cast<int>(want));
    left -= static_cast<int32_t>(want);
  }
  std::fclose(f);
  double took = Seconds(from);
  return {took, CpuSeconds(RUSAGE_SELF) - cpu};
}

struct Contender {
  std::string name;
  std::function<Sample()> run;
  std::vector<double> wall = {};
  std::vector<double> cpu = {};
  double Wall() const { return Median(wall); }
  double Cpu() const { return Median(cpu); }
};

// Each round runs every contender once, starting one further along.
void RunRounds(std::vector<Contender>& contenders, int rounds) {
  for (Contender& c : contenders) c.run();  // warm the page cache and the programs
  size_t count = contenders.size();
  for (int r = 0; r < rounds; ++r) {
    for (size_t i = 0; i < count; ++i) {
      Contender& c = contenders[(i + static_cast<size_t>(r)) % count];
      Sample t = c.run();
      c.wall.push_back(t.wall);
      c.cpu.push_back(t.cpu);
    }
  }
}

void PrintTable(const char* title, const std::vector<Contender>& contenders, double bytes) {
  const Contender& installer = contenders[0];
  std::printf("\n%-42s %9s %7s %9s %7s\n", title, "median", "ratio", "CPU", "ratio");
  for (const Contender& c : contenders) {
    std::printf("  %-40s %7.3f s %7.2f %7.3f s %7.2f   %5.0f MB/s\n", c.name.c_str(), c.Wall(),
                c.Wall() / installer.Wall(), c.Cpu(), c.Cpu() / installer.Cpu(),
                bytes / c.Wall() / 1e6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 400;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (argc > 3 || megabytes < 1 || megabytes > 2000 || rounds < 1) {
    std::fprintf(stderr,
                 "usage: bench_install [MEGABYTES (1-2000, default 400) [ROUNDS (default 5)]]\n");
    return 2;
  }
  Workspace w;
  workspaceDir = w.temp.path();
  std::printf("Making a %llu MB release in %s ...\n", static_cast<unsigned long long>(megabytes),
              w.temp.path().c_str());
  std::fflush(stdout);
  MakeWorkspace(w, megabytes);

  std::vector<std::string> cp = {"cp"};
  for (int n = 1; n <= kEntryCount; ++n) cp.push_back(w.release + "/" + ReleaseFileName(n));
  cp.push_back(w.target);
  std::vector<Contender> extract = {
      {"installer, F10 to exit", [&] { return TimeInstaller(w); }},
      {"twpack extract",
       [&] {
         Fresh(w.target, false);
         return TimeCommand({twtest::BinPath("twpack"), "extract", w.installer(), w.target});
       }},
      {"tar -xf",
       [&] {
         Fresh(w.target, true);
         return TimeCommand({"tar", "-xf", w.tar, "-C", w.target});
       }},
      {"cp",
       [&] {
         Fresh(w.target, true);
         return TimeCommand(cp);
       }},
  };
  RunRounds(extract, rounds);
  Fresh(w.target, false);

  // The lanes cover what the trailer says, through the window rule.
  uint64_t archiveBytes = fs::file_size(w.archive());
  char trailer[kTrailerSize] = {};
  std::ifstream in(w.archive(), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(archiveBytes - kTrailerDistanceFromEnd));
  in.read(trailer, kTrailerSize);
  int32_t size = archiveBytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(archiveBytes);
  int32_t covered = TrailerCoveredLength(trailer, size);
  std::vector<Contender> check = {
      {"installer's archive check, F10 to screen", [&] { return TimeArchiveCheck(w); }},
      {"lanes alone, 16 KB reads", [&] { return TimeLanes(w.archive(), covered); }},
      {"cksum",
       [&] {
         return TimeCommand({"cksum", w.archive()});
       }},
  };
  RunRounds(check, rounds);

  // Other work on the machine stretches every time; the load shows how much.
  double load[1] = {0};
  getloadavg(load, 1);
  std::printf(
      "\nRelease of %.0f MB in %d files (the largest %.0f MB); medians of %d interleaved "
      "rounds, warm page cache; load average %.1f.\nRatio: the median over the "
      "installer's. CPU: user and system time of the program (the installer's whole run).\n",
      w.releaseBytes / 1e6, kEntryCount, w.largest / 1e6, rounds, load[0]);
  PrintTable("extraction", extract, static_cast<double>(w.releaseBytes));
  char title[80];
  std::snprintf(title, sizeof title, "archive check (lanes over %.0f MB)", covered / 1e6);
  PrintTable(title, check, covered);
  const Contender& tar = extract[2];
  std::printf(
      "\ninstaller over tar: %.2f, CPU %.2f (goal 0.90 or less)\n"
      "installer's archive check: %.0f MB/s, by CPU %.0f MB/s; the lanes alone: %.0f MB/s, by "
      "CPU %.0f MB/s (goal 1000 or more)\n",
      extract[0].Wall() / tar.Wall(), extract[0].Cpu() / tar.Cpu(), covered / check[0].Wall() / 1e6,
      covered / check[0].Cpu() / 1e6, covered / check[1].Wall() / 1e6,
      covered / check[1].Cpu() / 1e6);
  return 0;
}
