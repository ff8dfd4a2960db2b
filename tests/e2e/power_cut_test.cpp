// A power cut at every fault point (each call from F10 on by which the
// installer changes or reads a file), on an upgrade and on a fresh install
// of a release of tiny files. A kill keeps all the program did (the page
// cache survives it); a power cut keeps only what reached the disk. One
// clean run records, through the tracer's journal
// (tests/tracer/power_cut_journal.h), every change to a name, every flush
// and a copy of each flushed file's bytes, from the installer and from the
// commands it starts. From the journal up to call k, a model
// builds the targets that a cut just before call k could leave, writes
// each into a directory of its own, and judges it as FaultInjection judges
// a failed or killed run: as it was, as a clean run leaves it, or brought
// to exactly that by one more ordinary run, which exits 0 only then. A cut
// after the run said it was complete must lose nothing.
//
// The model's assumptions, per cut:
// - strict (what POSIX promises, and no more): a directory holds the names
//   it had at its last fsync (before the run: its names then), and a file
//   the bytes, mode and times it had at its last fsync or fdatasync (that
//   one keeps no times); a file the run made and never flushed is empty,
//   and one from before the run keeps what it held then. sync_file_range
//   only starts writeback and promises nothing.
// - ordered metadata (ext4 with data=ordered, whose journal commits
//   metadata in the order it was changed): every name, mode and time
//   change up to the last fsync of a directory persists, and of the
//   changes after it any prefix, tried for each length; file bytes as in
//   the strict model. ext4 keeps more than this (any fsync commits the
//   whole journal, and data written back before the cut may survive), so
//   what passes here passes there.
// - everything persists: that is the kill, which FaultInjection covers.
// Unflushed bytes are modelled as lost as a whole (ext4's delayed
// allocation leaves such a file empty too); a file from before the run
// that the run writes in place without a flush keeps its old bytes in the
// model, though a disk could hold any mix (the installer writes into none:
// it renames new files over old ones).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_runs.h"
#include "installer_fixture.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

constexpr int64_t kUnknownTime = -1;  // never flushed: whatever the disk kept

// A file or directory as the disk keeps it.
struct Durable {
  std::string bytes;
  int mode = 0644;
  int64_t mtimeNs = kUnknownTime;
};

// A file or directory the model follows: inode numbers come back when a
// file goes, so each new one is an object of its own.
struct Object {
  bool dir = false;
  std::string path;  // a directory's path
  Durable initial;   // before the run, or as made
};

// One change from the journal. A name change sets `name` in `dir` to
// `object` (or removes it for -1), and a rename removes `fromName` in
// `fromDir` in the same step.
struct Change {
  enum Kind { kName, kAttr, kFlush, kDirSync, kSyncAll, kComplete } kind = kName;
  long number = 0;  // the call it belongs to: kept by a cut at any later call
  std::string dir, name, fromDir, fromName;
  int object = -1;
  Durable flushed;  // kFlush: bytes, mode and time; kAttr: mode and time
};

bool IsMetadata(const Change& c) {
  return c.kind == Change::kName || c.kind == Change::kAttr;
}

// Directory path -> name -> object.
using Names = std::map<std::string, std::map<std::string, int>>;

struct Journal {
  std::vector<Object> objects;
  std::vector<Change> changes;
  Names initial;
};

// The names under root before the run, every file and directory an object.
void ScanBefore(Journal& journal, const std::string& dir, std::map<uint64_t, int>& live) {
  auto& names = journal.initial[dir];
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st;
    const std::string path = e.path().string();
    lstat(path.c_str(), &st);
    Object object;
    object.dir = S_ISDIR(st.st_mode);
    object.path = path;
    object.initial.mode = st.st_mode & 07777;
    object.initial.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    if (!object.dir) object.initial.bytes = ReadFile(path);
    live[st.st_ino] = static_cast<int>(journal.objects.size());
    names[e.path().filename().string()] = static_cast<int>(journal.objects.size());
    journal.objects.push_back(object);
    if (object.dir) ScanBefore(journal, path, live);
  }
}

// Reads the tracer's journal; "" or what it could not follow.
std::string ReadJournal(const std::string& dir, Journal& journal, std::map<uint64_t, int>& live) {
  std::istringstream in(ReadFile(dir + "/journal"));
  long number = 0;
  auto objectOf = [&](uint64_t ino) {
    auto it = live.find(ino);
    return it == live.end() ? -1 : it->second;
  };
  auto made = [&](uint64_t ino, bool isDir, std::string path, int mode) {
    Object object;
    object.dir = isDir;
    object.path = path;
    object.initial.mode = mode;
    live[ino] = static_cast<int>(journal.objects.size());
    journal.objects.push_back(object);
    return live[ino];
  };
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string n, kind;
    words >> n >> kind;
    if (n != "c") number = std::stol(n);
    Change c;
    c.number = number;
    uint64_t ino = 0;
    std::string mode, mtime;
    if (kind == "create") {
      words >> ino >> mode >> c.dir >> c.name;
      c.object = made(ino, false, "", std::stoi(mode, nullptr, 8));
      if (c.dir == "-") continue;  // unnamed
      c.kind = Change::kName;
    } else if (kind == "mkdir") {
      words >> ino >> c.dir >> c.name;
      c.object = made(ino, true, c.dir + "/" + c.name, 0755);
      c.kind = Change::kName;
    } else if (kind == "link" || kind == "rename") {
      words >> ino;
      if (kind == "rename") words >> c.fromDir >> c.fromName;
      words >> c.dir >> c.name;
      c.object = objectOf(ino);
      c.kind = Change::kName;
    } else if (kind == "unlink") {
      words >> c.dir >> c.name;
      c.kind = Change::kName;
      c.object = -1;
    } else if (kind == "attr" || kind == "fsync") {
      std::string copy;
      words >> ino >> mode >> mtime >> copy;
      c.object = objectOf(ino);
      c.kind = kind == "attr" ? Change::kAttr : Change::kFlush;
      c.flushed.mode = std::stoi(mode, nullptr, 8);
      c.flushed.mtimeNs = mtime == "-" ? kUnknownTime : std::stoll(mtime);
      if (c.kind == Change::kFlush) c.flushed.bytes = ReadFile(dir + "/" + copy);
    } else if (kind == "dirsync") {
      words >> c.dir;
      c.kind = Change::kDirSync;
    } else if (kind == "syncall") {
      c.kind = Change::kSyncAll;
    } else if (kind == "complete") {
      c.kind = Change::kComplete;
    } else {
      return "an unknown journal line: " + line;
    }
    const bool needsObject =
        kind == "link" || kind == "rename" || kind == "attr" || kind == "fsync";
    if (needsObject && c.object < 0)
      return "a journal line on an inode the model does not know: " + line;
    journal.changes.push_back(c);
  }
  return "";
}

void Apply(Names& names, const Change& c) {
  if (c.kind != Change::kName) return;
  if (!c.fromDir.empty()) names[c.fromDir].erase(c.fromName);
  if (c.object < 0)
    names[c.dir].erase(c.name);
  else
    names[c.dir][c.name] = c.object;
}

// What a cut leaves of one directory tree: each directory's relative path
// ("" for the root) and its files, as the judgement compares them.
struct Cut {
  std::map<std::string, std::map<std::string, Durable>> dirs;
  bool afterComplete = false;

  std::string Key() const {
    std::ostringstream out;
    for (const auto& [dir, files] : dirs) {
      out << "[" << dir << "]\n";
      for (const auto& [name, d] : files)
        out << name << " " << d.mode << " " << d.mtimeNs << " " << d.bytes.size() << " "
            << std::hash<std::string>()(d.bytes) << "\n";
    }
    return out.str();
  }
};

// The tree under root from the names that survive, each file with the
// durable state the model gives it.
template <typename DurableOf>
void Collect(const Journal& journal, const Names& names, const std::string& root,
             const std::string& dir, Cut& cut, DurableOf durableOf) {
  auto& files = cut.dirs[dir.substr(std::min(dir.size(), root.size() + 1))];
  auto it = names.find(dir);
  if (it == names.end()) return;
  for (const auto& [name, object] : it->second) {
    const Object& o = journal.objects[object];
    if (o.dir)
      Collect(journal, names, root, o.path, cut, durableOf);
    else
      files[name] = durableOf(object);
  }
}

// Writes a cut under root. The state file names the root the journal was
// made in: it names this one instead.
void Materialize(const Cut& cut, const std::string& from, const std::string& root) {
  for (const auto& [dir, files] : cut.dirs) {
    const std::string path = dir.empty() ? root : root + "/" + dir;
    fs::create_directories(path);
    for (const auto& [name, d] : files) {
      std::string bytes = d.bytes;
      if (name == "TARNWIK.INS") {
        for (size_t at; (at = bytes.find(Upper(from))) != std::string::npos;)
          bytes.replace(at, from.size(), Upper(root));
      }
      const std::string file = path + "/" + name;
      WriteFile(file, bytes);
      chmod(file.c_str(), d.mode);
      if (d.mtimeNs != kUnknownTime) {
        struct timespec times[2];
        times[0].tv_sec = d.mtimeNs / 1000000000;
        times[0].tv_nsec = d.mtimeNs % 1000000000;
        times[1] = times[0];
        utimensat(AT_FDCWD, file.c_str(), times, 0);
      }
    }
  }
}

constexpr int kWorkers = 8;

class PowerCut : public TempDirTest, public ::testing::WithParamInterface<Mode> {
 protected:
  // The cuts, deduplicated; each counts the states that led to it.
  std::map<std::string, Cut> cuts;
  long strictStates = 0, orderedStates = 0;

  void Add(Cut cut, bool complete, bool ordered) {
    cut.afterComplete = complete;
    ++(ordered ? orderedStates : strictStates);
    Cut& kept = cuts.try_emplace(cut.Key(), cut).first->second;
    kept.afterComplete = kept.afterComplete || complete;
  }

  // Every cut the two models give for each call, and one after the last.
  void BuildCuts(const Journal& journal, const std::string& root, long calls) {
    const std::vector<Change>& changes = journal.changes;
    for (long k = 1; k <= calls + 1; ++k) {
      size_t before = 0;  // the changes made before call k
      while (before < changes.size() && changes[before].number < k) ++before;
      bool complete = false;
      // The strict model: names as of each directory's last flush, files
      // as of their own.
      Names current = journal.initial, synced = journal.initial;
      std::map<int, size_t> lastFlush;  // object -> its last kFlush
      size_t barrier = 0;               // changes up to here persist in order
      for (size_t i = 0; i < before; ++i) {
        const Change& c = changes[i];
        Apply(current, c);
        if (c.kind == Change::kFlush) lastFlush[c.object] = i;
        if (c.kind == Change::kDirSync) {
          synced[c.dir] = current[c.dir];
          barrier = i + 1;
        }
        if (c.kind == Change::kSyncAll) {
          synced = current;
          barrier = i + 1;
        }
        if (c.kind == Change::kComplete) complete = true;
      }
      auto flushedOrFirst = [&](int object) {
        auto it = lastFlush.find(object);
        return it == lastFlush.end() ? journal.objects[object].initial
                                     : changes[it->second].flushed;
      };
      Cut strict;
      Collect(journal, synced, root, root, strict, flushedOrFirst);
      Add(strict, complete, false);

      // Ordered metadata: every change up to the barrier, then each prefix
      // of those after it.
      Names names = journal.initial;
      std::map<int, size_t> lastAttr;  // object -> its last kAttr kept
      auto keep = [&](size_t i) {
        Apply(names, changes[i]);
        if (changes[i].kind == Change::kAttr) lastAttr[changes[i].object] = i;
      };
      auto withAttrs = [&](int object) {
        Durable d = flushedOrFirst(object);
        auto attr = lastAttr.find(object);
        auto flush = lastFlush.find(object);
        if (attr != lastAttr.end() && (flush == lastFlush.end() || attr->second > flush->second)) {
          d.mode = changes[attr->second].flushed.mode;
          d.mtimeNs = changes[attr->second].flushed.mtimeNs;
        }
        return d;
      };
      for (size_t i = 0; i < barrier; ++i) keep(i);
      for (size_t i = barrier;; ++i) {
        if (i == barrier || IsMetadata(changes[i - 1])) {
          Cut ordered;
          Collect(journal, names, root, root, ordered, withAttrs);
          Add(ordered, complete, true);
        }
        if (i >= before) break;
        keep(i);
      }
    }
  }
};

TEST_P(PowerCut, AtEveryCall) {
  SKIP_UNLESS_TRACING();
  const bool upgrade = GetParam() == Mode::kUpgrade;
  RunPlan plan;
  plan.root = fs::canonical(temp.path()).string() + "/clean";
  plan.target = Prepare(plan.root, GetParam());
  plan.journal = temp / "journal";
  fs::create_directories(plan.journal);
  Journal journal;
  std::map<uint64_t, int> live;
  ScanBefore(journal, plan.root, live);

  Reference ref;
  ref.mode = GetParam();
  std::string error;
  ASSERT_TRUE(MakeReference(plan, ref, error)) << error;
  const long calls = static_cast<long>(Points(plan.root + "/log").size());
  ASSERT_GT(calls, 19);
  const std::string problem = ReadJournal(plan.journal, journal, live);
  ASSERT_EQ(problem, "");
  // Without it no cut would have to be clean.
  ASSERT_TRUE(std::any_of(journal.changes.begin(), journal.changes.end(), [](const Change& c) {
    return c.kind == Change::kComplete;
  })) << "the journal has no closing line";
  BuildCuts(journal, plan.root, calls);

  std::vector<const Cut*> list;
  for (const auto& [key, cut] : cuts) list.push_back(&cut);
  std::vector<Verdict> verdicts(list.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      PtySession session;
      for (size_t i; (i = next++) < list.size();) {
        RunPlan cut;
        cut.root = temp / ("s" + std::to_string(i));
        cut.target = cut.root + plan.target.substr(plan.root.size());
        cut.traced = false;
        {
          std::lock_guard<std::mutex> hold(ForkLock());
          Materialize(*list[i], plan.root, cut.root);
        }
        const State left = CaptureIn(cut.root, cut.target);
        verdicts[i] = Judge(session, cut, ref, -1, list[i]->afterComplete);
        if (!verdicts[i].problems.empty()) {
          std::ostringstream out;
          out << "a cut" << (list[i]->afterComplete ? " after the closing line" : "")
              << " leaves:" << Differences(left, ref.before) << " (against the target before)\n  "
              << Differences(left, ref.clean) << " (against a clean run)" << verdicts[i].problems
              << verdicts[i].next;
          verdicts[i].problems = out.str();
        }
        fs::remove_all(cut.root);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  int counts[kOutcomes] = {};
  for (const Verdict& v : verdicts) {
    ++counts[v.outcome];
    if (!v.problems.empty()) ADD_FAILURE() << v.problems;
  }
  std::cout << (upgrade ? "upgrade" : "fresh install") << ", a power cut at each of " << calls + 1
            << " points: " << strictStates << " strict and " << orderedStates
            << " ordered-metadata states, " << list.size() << " distinct:";
  for (int o = 0; o < kOutcomes; ++o)
    std::cout << " " << counts[o] << " " << kOutcomeNames[o] << ";";
  std::cout << std::endl;
}

INSTANTIATE_TEST_SUITE_P(, PowerCut, ::testing::Values(Mode::kUpgrade, Mode::kFresh),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return info.param == Mode::kUpgrade ? "Upgrade" : "Fresh";
                         });

}  // namespace
}  // namespace twtest
