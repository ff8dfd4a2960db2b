// What the fault-injection and power-cut tests share: a release of tiny
// files, an old installation, runs of the installer through its screens
// under the tracer (tests/tracer), what a target directory holds, and the
// judgement of what a run that did not end cleanly left behind.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "harness/pty_session.h"

namespace twtest {

// The 19 release files, a few bytes each (one empty), and the installer
// that carries them: a run makes few calls, so every one can be tried.
const std::string& TinyInstaller();

enum class Mode { kUpgrade, kFresh };
enum class Fault { kFail, kKill };

// --- What a directory holds ----------------------------------------------

struct Entry {
  std::string bytes;  // "<dir>" for a directory, "-> target" for a link
  int mode = 0;
  int64_t mtime = 0;
};

// The target: absent, or every name in it.
struct State {
  bool exists = false;
  std::map<std::string, Entry> entries;
};

State Capture(const std::string& dir);

// The state file names the root: seen from a root of its own, each run's
// names are the same ("ROOT" in its place).
State CaptureIn(const std::string& root, const std::string& dir);

// Up to 24 bytes of a file, readable.
std::string Shown(const std::string& bytes);

// "" when got is want (names, bytes, modes, and the dates of every file
// but those the run makes anew); otherwise each difference.
std::string Differences(const State& got, const State& want);

// --- The runs ------------------------------------------------------------

struct RunPlan {
  std::string root;    // holds start/, the target, the log and the stand-in
  std::string target;  // as typed
  long point = 0;      // 0: no fault
  std::string only;    // the call the point is numbered among; "": every call
  Fault fault = Fault::kFail;
  bool traced = true;   // false: an ordinary run
  std::string journal;  // traced: the power-cut journal's directory
};

// One run through the screens; returns the exit code, or -1 with `error`
// set when a screen did not come.
int RunInstaller(PtySession& session, const RunPlan& plan, std::string& error);

// A root with a start directory holding the installer, the stand-in
// command interpreter and, for an upgrade, the old installation. Returns
// the target.
std::string Prepare(const std::string& root, Mode mode);

// The lines of a tracer's log that are fault points.
std::vector<std::string> Points(const std::string& log);

// The call a point's log line names (openat, getdents64...).
std::string CallOf(const std::string& point);

// Whether a point's log line is a call that changes a file, not one that reads.
bool Changes(const std::string& point);

// --- The judgement -------------------------------------------------------

enum Outcome { kAsItWas, kClean, kCompleted, kBroken, kOutcomes };
extern const char* const kOutcomeNames[kOutcomes];

// What a clean run of one mode leaves, and what it starts from.
struct Reference {
  Mode mode = Mode::kUpgrade;
  State before;                // the target before the run
  State exported;              // the same after the export and archive commands
  State clean;                 // after a clean run
  State cleanTwice;            // after a second clean run over it
  std::string startStateFile;  // TARNWIK.INS in the start directory
};

// Runs a clean install (traced as plan says) and a second one over
// it, and fills ref. False with `error` set when either fails.
bool MakeReference(const RunPlan& plan, Reference& ref, std::string& error);

// What one more ordinary run did from each state judged so far: from the
// same target and start directory it does the same, so it runs once.
struct NextRuns {
  std::mutex lock;
  std::map<std::string, std::pair<int, State>> seen;  // state -> exit code, target after
};

struct Verdict {
  Outcome outcome = kBroken;
  std::string problems;  // each a line starting "\n  "; empty when it passed
  std::string next;      // what the next run did, when it did not complete
};

// The judgement of the target a run left: as it was, as a clean run leaves
// it, or brought to exactly that by one more ordinary run. `code` is the
// run's exit code, or -1 when it never ended (a power cut): a run that did
// not put the release in place must not have exited 0. When `mustBeClean`
// (the run had said it was complete), only the clean result passes.
Verdict Judge(PtySession& session, RunPlan plan, const Reference& ref, int code,
              bool mustBeClean = false, NextRuns* nextRuns = nullptr);

}  // namespace twtest
