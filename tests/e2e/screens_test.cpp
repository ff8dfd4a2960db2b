// The screens in front of the install directory: the title, the terms, the
// release directory and the integrity test of the release archive.
#include <filesystem>

#include <sys/stat.h>

#include <cstdio>
#include <random>

#include "harness/run_program.h"
#include "installer_fixture.h"
#include "integrity/lanes.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

using TitleScreen = InstallerTest;

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The panel's texts as a user sees them, with their attributes: the banner
// in blue on grey (71h), its second row shown twice and line A in black on
// grey (70h) over its sixth; the edition and version lines padded and
// centred in the banner's colours; the credits and line B in black on grey.
struct PanelText {
  int row, col;
  std::string text;
  uint8_t attribute;
};
const PanelText kPanelTexts[] = {
    {5, 10, Repeat("▄", 60), 0x71},
    {6, 10, Repeat("░▒", 29), 0x71},
    {7, 10, "              T A R N W I C K    M A I L E R              ", 0x71},
    {8, 10, Repeat("░▒", 29), 0x71},
    {9, 10, "       the dependable link between bulletin boards        ", 0x71},
    {10, 10, Repeat("─", 20), 0x71},
    {10, 30, "Electronic Mail Relay", 0x70},
    {10, 51, Repeat("─", 17), 0x71},
    {11, 10, Repeat("▀", 58), 0x71},
    {12, 20, "            Quorvale Edition            ", 0x71},
    {13, 15, "       Single-line 1.52 (OS/2) / 1 March '93      ", 0x71},
    {15, 24, "Copyright 1993 Vantrell Software", 0x70},
    {16, 17, "Async serial I/O by Quillmoor Comms Library 2.4", 0x70},
    {17, 31, "An evaluation copy.", 0x70},
};

// Characters, not bytes.
int Cells(const std::string& utf8) {
  int n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The foreground colours of the title fill's first rows, which the panel
// leaves uncovered.
std::vector<int> TitleColours(const PtySession& s) {
  std::vector<int> colours;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 80; ++col) colours.push_back(DosAttribute(s.CellAt(row, col)) & 0x0F);
  return colours;
}

TEST_F(TitleScreen, FillPromptAndPanel) {
  Launch();
  ASSERT_TRUE(session.WaitForText("Press any key to begin installation procedure"));
  ASSERT_TRUE(session.WaitForText("Quorvale Edition"));
  EXPECT_EQ(session.Text(0, 0, 28), "*INSTALLATION**INSTALLATION*");
  // The prompt is centred on the bottom row, which is wholly in 212.
  EXPECT_EQ(session.Text(24, 18, 45), "Press any key to begin installation procedure");
  EXPECT_EQ(session.Text(24, 0, 18), std::string(18, ' '));
  for (int col = 0; col < 80; ++col) EXPECT_EQ(DosAttribute(session.CellAt(24, col)), 0x70) << col;
  // No word in black or dark grey.
  for (int colour : TitleColours(session)) EXPECT_TRUE(colour != 0 && colour != 8);

  // The panel: a grey block with a double-lined frame, and its texts.
  EXPECT_EQ(session.Text(3, 5, 3), "╒══");
  EXPECT_EQ(session.Text(19, 73, 1), "╛");
  for (const PanelText& t : kPanelTexts) {
    const int n = Cells(t.text);
    EXPECT_EQ(session.Text(t.row, t.col, n), t.text) << "row " << t.row;
    for (int col = t.col; col < t.col + n; ++col)
      EXPECT_EQ(DosAttribute(session.CellAt(t.row, col)), t.attribute)
          << "row " << t.row << " column " << col;
  }

  // Every run shows the same pattern.
  std::vector<int> first = TitleColours(session);
  PtySession again;
  ASSERT_TRUE(again.Start({.argv = {start + "/TW152OS2.EXE"}, .workDir = start}));
  ASSERT_TRUE(again.WaitForText("Quorvale Edition"));
  EXPECT_EQ(TitleColours(again), first);
}

TEST_F(TitleScreen, MonochromePanelUsesOneAttribute) {
  Launch({{"NO_COLOR", "1"}});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition"));
  const Cell banner = session.CellAt(12, 32);
  const Cell plain = session.CellAt(15, 24);
  EXPECT_EQ(banner.reverse, plain.reverse);
  EXPECT_EQ(DosAttribute(banner), DosAttribute(plain));
}

// Keys already waiting when the title shows (typed ahead before the start,
// so that they are there however fast the installer gets to the panel).
TEST_F(TitleScreen, KeysTypedBeforeThePanelAreDiscarded) {
  LaunchWith({.typedAhead = "xyz"});
  ASSERT_TRUE(session.WaitForText("Quorvale Edition"));
  ASSERT_TRUE(session.WaitForKeyWait()) << session.ScreenDump();
  EXPECT_TRUE(session.ScreenContains("Quorvale Edition")) << session.ScreenDump();
  session.Send(keys::kF1);  // any key goes on, an extended one too
  EXPECT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT"));
}

using TermsScreen = InstallerTest;

TEST_F(TermsScreen, LayoutAndTheWordThatMustFillTheField) {
  Launch();
  PassTitle();
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT"));
  EXPECT_EQ(session.Text(5, 2, 21), "TERMS and CONDITIONS:");
  EXPECT_EQ(DosAttribute(session.CellAt(5, 2)), 0x0E);
  EXPECT_EQ(DosAttribute(session.CellAt(5, 25)), 0x03);
  EXPECT_EQ(session.Text(21, 2, 58),
            "Type \"AGREE\" if you understand and accept ALL these terms:");
  EXPECT_EQ(DosAttribute(session.CellAt(21, 8)), 0x0E);  // "AGREE" stands out
  EXPECT_EQ(DosAttribute(session.CellAt(21, 14)), 0x03);
  EXPECT_EQ(session.Text(0, 0, 21), "AGREEMENT: ESC-Cancel");

  session.Send(" gre\r");  // four letters and a blank: refused
  ASSERT_TRUE(session.WaitForTextAt(21, 62, " gre "));
  ASSERT_TRUE(session.WaitForKeyWait());
  EXPECT_TRUE(session.ScreenContains("SOFTWARE LICENSE AGREEMENT")) << session.ScreenDump();
  session.Send(keys::kHome);
  session.Send("aGrEe\r");
  EXPECT_TRUE(session.WaitForText("DIRECTORY CONTAINING RELEASE")) << session.ScreenDump();
}

TEST_F(TermsScreen, EscCancelsEvenWithAgreeTyped) {
  Launch();
  PassTitle();
  ASSERT_TRUE(session.WaitForText("SOFTWARE LICENSE AGREEMENT"));
  session.Send("AGREE");
  ASSERT_TRUE(session.WaitForTextAt(21, 62, "AGREE"));
  session.Send(keys::kEsc);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.Row(0).substr(0, 32), "Tarnwick installation cancelled.");
  EXPECT_FALSE(FileExists(start + "/TARNWIK.INS"));
}

using ReleaseScreen = InstallerTest;

TEST_F(ReleaseScreen, CleansTheDirectoryAndReportsAMissingArchive) {
  Launch();
  PassTitle();
  AgreeToTerms();
  ASSERT_TRUE(session.WaitForText("DIRECTORY CONTAINING RELEASE"));
  EXPECT_EQ(session.Text(11, 5, 21), "TW152OS2.ZIP further.");
  // The field starts with the start directory; replace it.
  std::string missing = temp / "nowhere";
  session.Send(std::string(56, ' '));
  session.Send(keys::kHome);
  session.Send(missing + "\\");
  session.Send(keys::kF10);
  std::string shown = missing;
  for (char& c : shown) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(session.WaitForTextAt(21, 5, "ERROR: \"" + shown + "/TW152OS2.ZIP\" not found!"))
      << session.ScreenDump();
  EXPECT_EQ(session.Text(17, 12, static_cast<int>(shown.size()) + 1), shown + " ");

  // ESC skips the test but keeps the cleaned directory, which the next
  // F10 on the install-directory screen saves.
  session.Send(keys::kEsc);
  ASSERT_TRUE(session.WaitForText("DIRECTORY TO INSTALL TARNWICK"));
  session.Send(temp / "target");
  session.Send(keys::kF10);
  ASSERT_EQ(session.WaitExit(15000), 0) << session.ScreenDump();
  std::string state = ReadFile(start + "/TARNWIK.INS");
  EXPECT_EQ(state.substr(0, state.find('\r')), shown);
}

void ChangeByte(const std::string& path, uintmax_t offset) {
  std::string bytes = ReadFile(path);
  bytes[offset] = static_cast<char>(bytes[offset] ^ 0x55);
  WriteFile(path, bytes);
}

// Runs to the integrity test with the archive in the start directory.
class IntegrityScreen : public InstallerTest {
 protected:
  void StartTest() {
    Launch();
    PassTitle();
    AgreeToTerms();
    ASSERT_TRUE(session.WaitForText("DIRECTORY CONTAINING RELEASE"));
    session.Send(keys::kF10);
  }
  void ChangeArchiveByte(uintmax_t offset) { ChangeByte(start + "/TW152OS2.ZIP", offset); }
};

TEST_F(IntegrityScreen, SealedArchivePassesWithoutWarning) {
  StartTest();
  ASSERT_TRUE(session.WaitForText("DIRECTORY TO INSTALL TARNWICK", 15000)) << session.ScreenDump();
  EXPECT_FALSE(session.ScreenContains("WARNING!"));
}

TEST_F(IntegrityScreen, ChangedByteShowsTheWarningAndOnlyF10OrEscAct) {
  ChangeArchiveByte(20000);
  StartTest();
  ASSERT_TRUE(session.WaitForText("WARNING!", 15000)) << session.ScreenDump();
  EXPECT_EQ(session.Text(7, 21, 6), "FAILED");
  EXPECT_EQ(DosAttribute(session.CellAt(7, 21)), 0x0E);
  EXPECT_EQ(DosAttribute(session.CellAt(7, 5)), 0x03);
  EXPECT_EQ(session.Text(10, 38, 5), "VIRUS");
  EXPECT_EQ(DosAttribute(session.CellAt(10, 38)), 0x0E);
  EXPECT_EQ(session.Text(17, 12, 53), "Do you wish to continue with the installation anyway?");
  session.Send("\r y");
  session.Send(keys::kF9);
  ASSERT_TRUE(session.WaitForKeyWait());
  EXPECT_TRUE(session.ScreenContains("WARNING!")) << session.ScreenDump();
  session.Send(keys::kF10);
  EXPECT_TRUE(session.WaitForText("DIRECTORY TO INSTALL TARNWICK")) << session.ScreenDump();
}

TEST_F(IntegrityScreen, EscOnTheWarningCancels) {
  ChangeArchiveByte(100);
  StartTest();
  ASSERT_TRUE(session.WaitForText("WARNING!", 15000));
  session.Send(keys::kEsc);
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.Row(0).substr(0, 32), "Tarnwick installation cancelled.");
}

// Each row spoils the release archive in its own way.
struct SpoiltArchive {
  const char* name;
  void (*spoil)(const std::string& archive);
};

const SpoiltArchive kSpoiltArchives[] = {
    // The 256th byte of a chunk: the first lane leaves it out.
    {"ByteSkippedByOneLane", [](const std::string& archive) { ChangeByte(archive, 255); }},
    // Cannot be read, not even by root: the owner-read bit is clear.
    {"Unreadable", [](const std::string& archive) { chmod(archive.c_str(), 0333); }},
    {"TooShort", [](const std::string& archive) { WriteFile(archive, "PK\x05\x06 short"); }},
};

class SpoiltArchiveTest : public IntegrityScreen,
                          public ::testing::WithParamInterface<SpoiltArchive> {};

TEST_P(SpoiltArchiveTest, FailsWithTheWarning) {
  GetParam().spoil(start + "/TW152OS2.ZIP");
  StartTest();
  EXPECT_TRUE(session.WaitForText("WARNING!", 15000)) << session.ScreenDump();
}

INSTANTIATE_TEST_SUITE_P(Archive, SpoiltArchiveTest, ::testing::ValuesIn(kSpoiltArchives),
                         [](const auto& info) { return std::string(info.param.name); });

// An archive of `size` random bytes whose trailer stores `stored` as its
// length and the lanes over its first `covered` bytes.
std::string CraftArchive(int32_t size, int32_t stored, int32_t covered, bool lowerCase) {
  std::mt19937 random(size);
  std::string bytes(static_cast<size_t>(size), '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  char fields[27];
  snprintf(fields, sizeof fields, lowerCase ? "%05x" : "%05X", stored);
  bytes.replace(static_cast<size_t>(size - 65), 5, fields, 5);
  uint16_t lanes[kLaneCount];
  ComputeLanes(reinterpret_cast<const uint8_t*>(bytes.data()), covered, lanes);
  snprintf(fields, sizeof fields, lowerCase ? "%04x%04x%04x%04x" : "%04X%04X%04X%04X", lanes[0],
           lanes[1], lanes[2], lanes[3]);
  bytes.replace(static_cast<size_t>(size - 60), 16, fields, 16);
  return bytes;
}

TEST_F(IntegrityScreen, StoredLengthWindowChunksAndHexCase) {
  constexpr int32_t kSize = 40000;
  struct {
    const char* what;
    int32_t size, stored, covered;
    bool lowerCase, passes;
  } cases[] = {
      {"lowest stored length in the window", kSize, kSize - 8190, kSize - 8192, false, true},
      {"one below the window covers the whole", kSize, kSize - 8191, kSize - 8193, false, false},
      {"lower-case digits", kSize, kSize - 100, kSize - 102, true, true},
      {"one chunk", 20000, 16386, 16384, false, true},
      {"two chunks, the second one byte", 20000, 16387, 16385, false, true},
  };
  for (const auto& c : cases) {
    WriteFile(start + "/TW152OS2.ZIP", CraftArchive(c.size, c.stored, c.covered, c.lowerCase));
    PtySession run;
    ASSERT_TRUE(run.Start({.argv = {start + "/TW152OS2.EXE"}, .workDir = start}));
    ASSERT_TRUE(run.WaitForText("Quorvale Edition"));
    run.Send(" ");
    ASSERT_TRUE(run.WaitForText("SOFTWARE LICENSE AGREEMENT"));
    run.Send("agree\r");
    ASSERT_TRUE(run.WaitForText("DIRECTORY CONTAINING RELEASE"));
    run.Send(keys::kF10);
    const char* next = c.passes ? "DIRECTORY TO INSTALL TARNWICK" : "WARNING!";
    EXPECT_TRUE(run.WaitForText(next, 15000)) << c.what << "\n" << run.ScreenDump();
  }
}

}  // namespace
}  // namespace twtest
