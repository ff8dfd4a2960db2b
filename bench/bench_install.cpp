// The installer beside what a user would otherwise run, on one release.
//
//   bench_install [MEGABYTES [ROUNDS]]      (defaults: 400 MB, 5 rounds)
//
// Makes a release of that size (19 files, half of it in the first), packs
// the installer file, a tar of the same files, and a stored ZIP of the
// installer file as the release archive. Then, with the page cache warm, it
// times in alternating rounds (the order turns each round, and every output
// is deleted before the next run, as a user's machine would):
//   - the installer driven through its screens on a pseudo-terminal, from
//     F10 on the install-directory screen to its exit;
//   - `twpack extract` of the installer file;
//   - `tar -xf` of the tar, and the same followed by `sync` of its files
//     and directory (the installer puts its files on disk before it says
//     it has finished; tar does not);
//   - `cp` of the 19 files;
// and, over the release archive:
//   - the installer's archive check, from F10 on the release-directory
//     screen to the next screen;
//   - the lanes alone, in this process, over the archive read in chunks of
//     16384 bytes as the installer reads it;
//   - `cksum`.
// Every target directory is new and empty. It prints the fastest run and the
// median of each, their ratio to the installer's, and what the kernel did
// during the runs that can make the same run's processor time swing.
// Run with `make bench`.
#include <sys/resource.h>
#include <unistd.h>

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

// Processor time, user and system, and involuntary context switches, of
// this process (RUSAGE_SELF) or of its children that have ended
// (RUSAGE_CHILDREN).
struct Usage {
  double user = 0, system = 0;
  long preempted = 0;
};
Usage UsageOf(int who) {
  rusage u{};
  getrusage(who, &u);
  return {static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6,
          static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6,
          u.ru_nivcsw};
}

// Counters of the whole machine from /proc/vmstat that tell where kernel
// time can go while a program writes: pages reclaimed by the writer itself
// (direct reclaim, charged to it) or by kswapd, stalls for memory,
// compaction and huge pages. (Writeback that throttles a writer makes it
// sleep: that stretches its time, not its processor time.)
// From /proc/stat: the processor time of every program on the machine, and
// the time the hypervisor gave this machine's processors to others (steal).
struct Kernel {
  long long directReclaim = 0, kswapdReclaim = 0, allocStalls = 0, compactStalls = 0, hugePages = 0;
  double busy = 0, steal = 0;
};
Kernel KernelNow() {
  Kernel k;
  std::ifstream stat("/proc/stat");
  std::string cpu;
  long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
  const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  k.busy = static_cast<double>(user + nice + system + irq + softirq) * tick;
  k.steal = static_cast<double>(steal) * tick;
  std::ifstream in("/proc/vmstat");
  std::string name;
  long long value = 0;
  while (in >> name >> value) {
    if (name == "pgsteal_direct") k.directReclaim += value;
    if (name == "pgsteal_kswapd") k.kswapdReclaim += value;
    if (name.starts_with("allocstall_")) k.allocStalls += value;
    if (name == "compact_stall") k.compactStalls += value;
    if (name == "thp_fault_alloc" || name == "thp_collapse_alloc") k.hugePages += value;
  }
  return k;
}

// One run: the time that passed, the processor time it took (user and
// system), how often it was preempted, and what the kernel did meanwhile.
// On a busy machine the first stretches with the other work; the second
// much less.
struct Sample {
  double wall = 0;
  double user = 0, system = 0;
  long preempted = 0;
  Kernel kernel = {};
  double cpu() const { return user + system; }
};

// Measures from construction to Take.
class Meter {
 public:
  explicit Meter(int who) : who_(who), usage_(UsageOf(who)), kernel_(KernelNow()) {}
  Sample Take(double wall) const {
    const Usage u = UsageOf(who_);
    const Kernel k = KernelNow();
    return {wall,
            u.user - usage_.user,
            u.system - usage_.system,
            u.preempted - usage_.preempted,
            {k.directReclaim - kernel_.directReclaim, k.kswapdReclaim - kernel_.kswapdReclaim,
             k.allocStalls - kernel_.allocStalls, k.compactStalls - kernel_.compactStalls,
             k.hugePages - kernel_.hugePages, k.busy - kernel_.busy, k.steal - kernel_.steal}};
  }

 private:
  int who_;
  Usage usage_;
  Kernel kernel_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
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
  const Meter meter(RUSAGE_CHILDREN);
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
  return meter.Take(took);
}

// Pumps in steps of a millisecond, so the time is taken when the text shows
// and not after the harness's wait for the frame to settle.
Sample TimeArchiveCheck(const Workspace& w) {
  const Meter meter(RUSAGE_CHILDREN);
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
  return meter.Take(took);
}

// Runs the commands one after the other, timed together.
Sample TimeCommands(const std::vector<std::vector<std::string>>& commands) {
  const Meter meter(RUSAGE_CHILDREN);
  Clock::time_point from = Clock::now();
  for (const std::vector<std::string>& argv : commands) {
    twtest::RunResult r = twtest::RunProgram({.argv = argv, .timeoutMs = kRunWaitMs});
    if (r.exitCode != 0) Die(argv[0] + " failed (" + std::to_string(r.exitCode) + "): " + r.err);
  }
  return meter.Take(Seconds(from));
}

Sample TimeCommand(const std::vector<std::string>& argv) {
  return TimeCommands({argv});
}

Sample TimeLanes(const std::string& path, int32_t covered) {
  const Meter meter(RUSAGE_SELF);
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
  return meter.Take(Seconds(from));
}

struct Contender {
  std::string name;
  std::function<Sample()> run;
  std::vector<Sample> samples = {};
  std::vector<double> Of(double (*field)(const Sample&)) const {
    std::vector<double> v;
    for (const Sample& s : samples) v.push_back(field(s));
    return v;
  }
  std::vector<double> Walls() const {
    return Of([](const Sample& s) { return s.wall; });
  }
  std::vector<double> Cpus() const {
    return Of([](const Sample& s) { return s.cpu(); });
  }
};

// Each round runs every contender once, starting one further along. The
// output of each run is deleted before the next one starts (its dirty pages
// with it), so no run writes while another's output is still written back.
void RunRounds(std::vector<Contender>& contenders, int rounds, const std::function<void()>& tidy) {
  for (Contender& c : contenders) {  // warm the page cache and the programs
    c.run();
    tidy();
  }
  size_t count = contenders.size();
  for (int r = 0; r < rounds; ++r) {
    for (size_t i = 0; i < count; ++i) {
      Contender& c = contenders[(i + static_cast<size_t>(r)) % count];
      c.samples.push_back(c.run());
      tidy();
    }
  }
}

void PrintTable(const char* title, const std::vector<Contender>& contenders, double bytes) {
  const Contender& installer = contenders[0];
  const double wall0 = Fastest(installer.Walls()), cpu0 = Fastest(installer.Cpus());
  const double wallM = Median(installer.Walls()), cpuM = Median(installer.Cpus());
  std::printf("\n%-42s %19s %11s %19s %11s\n", title, "time: fastest median", "ratio",
              "CPU: fastest median", "ratio");
  for (const Contender& c : contenders) {
    const double wf = Fastest(c.Walls()), wm = Median(c.Walls());
    const double cf = Fastest(c.Cpus()), cm = Median(c.Cpus());
    std::printf("  %-40s %8.3f %8.3f s %5.2f %5.2f %8.3f %8.3f s %5.2f %5.2f  %5.0f MB/s\n",
                c.name.c_str(), wf, wm, wf / wall0, wm / wallM, cf, cm, cf / cpu0, cm / cpuM,
                bytes / wf / 1e6);
  }
}

// What went with the swing of each program's processor time: for its
// fastest and its slowest run by CPU, the user and system parts, how often
// it was preempted, and what the kernel and the machine did meanwhile.
void PrintSwing(const std::vector<Contender>& contenders) {
  std::printf(
      "\nThe swing of the processor time: the fastest and slowest run of each by CPU\n"
      "  %-34s %6s %6s %6s %5s %6s %6s %6s %6s %6s %4s\n",
      "", "CPU s", "user", "system", "preem", "others", "steal", "direct", "kswapd", "stalls",
      "THP");
  for (const Contender& c : contenders) {
    auto byCpu = c.samples;
    std::sort(byCpu.begin(), byCpu.end(),
              [](const Sample& a, const Sample& b) { return a.cpu() < b.cpu(); });
    for (const Sample* s : {&byCpu.front(), &byCpu.back()}) {
      const std::string name =
          c.name.substr(0, 25) + (s == &byCpu.front() ? ", fastest" : ", slowest");
      std::printf("  %-34s %6.3f %6.3f %6.3f %5ld %6.2f %6.2f %6lld %6lld %6lld %4lld\n",
                  name.c_str(), s->cpu(), s->user, s->system, s->preempted,
                  s->kernel.busy - s->cpu(), s->kernel.steal, s->kernel.directReclaim,
                  s->kernel.kswapdReclaim, s->kernel.allocStalls + s->kernel.compactStalls,
                  s->kernel.hugePages);
    }
  }
  std::printf(
      "  preem: involuntary context switches of the program. others: processor seconds of\n"
      "  everything else on the machine meanwhile (this benchmark included); steal: seconds\n"
      "  the hypervisor gave the processors to other machines. direct, kswapd: pages taken\n"
      "  back from the page cache by the writers themselves (charged to their system time)\n"
      "  and by kswapd; stalls: allocation and compaction stalls; THP: huge pages made.\n");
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
  // fsync of each file and of the directory, as the installer syncs them.
  std::vector<std::string> syncTarget = {"sync", "--"};
  for (int n = 1; n <= kEntryCount; ++n) syncTarget.push_back(w.target + "/" + ReleaseFileName(n));
  syncTarget.push_back(w.target);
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
      {"tar -xf, then sync of its files",
       [&] {
         Fresh(w.target, true);
         return TimeCommands({{"tar", "-xf", w.tar, "-C", w.target}, syncTarget});
       }},
      {"cp",
       [&] {
         Fresh(w.target, true);
         return TimeCommand(cp);
       }},
  };
  RunRounds(extract, rounds, [&] { Fresh(w.target, false); });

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
  RunRounds(check, rounds, [] {});

  // Other work on the machine stretches every time; the load shows how much.
  double load[1] = {0};
  getloadavg(load, 1);
  std::printf(
      "\nRelease of %.0f MB in %d files (the largest %.0f MB); the fastest and the median of %d "
      "alternating rounds, each output deleted before the next run, warm page cache; load "
      "average %.1f.\nRatio: over the installer's. CPU: user and system time of the program "
      "(the installer's whole run).\n",
      w.releaseBytes / 1e6, kEntryCount, w.largest / 1e6, rounds, load[0]);
  PrintTable("extraction", extract, static_cast<double>(w.releaseBytes));
  char title[80];
  std::snprintf(title, sizeof title, "archive check (lanes over %.0f MB)", covered / 1e6);
  PrintTable(title, check, covered);
  PrintSwing(extract);
  const Contender& tar = extract[2];
  const Contender& tarSync = extract[3];
  std::printf(
      "\ninstaller over tar: fastest %.2f, median %.2f; CPU fastest %.2f, median %.2f (goal "
      "0.90 or less)\ninstaller over tar and sync: fastest %.2f, median %.2f\n"
      "installer's archive check: %.0f MB/s, by CPU %.0f MB/s; the lanes alone: %.0f MB/s, by "
      "CPU %.0f MB/s (fastest runs; goal 1000 or more)\n",
      Fastest(extract[0].Walls()) / Fastest(tar.Walls()),
      Median(extract[0].Walls()) / Median(tar.Walls()),
      Fastest(extract[0].Cpus()) / Fastest(tar.Cpus()),
      Median(extract[0].Cpus()) / Median(tar.Cpus()),
      Fastest(extract[0].Walls()) / Fastest(tarSync.Walls()),
      Median(extract[0].Walls()) / Median(tarSync.Walls()),
      covered / Fastest(check[0].Walls()) / 1e6, covered / Fastest(check[0].Cpus()) / 1e6,
      covered / Fastest(check[1].Walls()) / 1e6, covered / Fastest(check[1].Cpus()) / 1e6);
  return 0;
}
