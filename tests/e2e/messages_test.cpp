// Messages a user can act on: what the installer and twpack say when
// something is not as it should be, read where the user reads them.
#include <cctype>
#include <filesystem>
#include <functional>

#include "harness/run_program.h"
#include "installer_fixture.h"
#include "payload/release_layout.h"

namespace fs = std::filesystem;

namespace twtest {
namespace {

std::string Upper(std::string s) {
  // The cast keeps bytes above 127, as in UTF-8 names, from reaching toupper as negative values,
  // which it does not accept.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

class Messages : public InstallerTest {
 public:
  // Public because the table's lambdas are not members and cannot reach the protected `start`.
  std::string StartDir() const { return start; }

  // The release directory screen, F10 without the archive beside the
  // installer: the error line on row 21.
  std::string ArchiveNotFound() {
    fs::remove(start + "/TW152OS2.ZIP");
    Launch();
    PassTitle();
    AgreeToTerms();
    // If a wait fails, the whole screen is returned: it cannot equal the expected line, so the
    // failure shows where the run stopped.
    if (!session.WaitForText("DIRECTORY CONTAINING RELEASE")) return session.ScreenDump();
    session.Send(keys::kF10);
    if (!session.WaitForText("not found!")) return session.ScreenDump();
    std::string line = session.Row(21);
    // Cuts the row from ERROR up to the frame's right border; the padding before the border goes
    // at the return.
    line = line.substr(line.find("ERROR"));
    line = line.substr(0, line.find("│"));
    session.Send(keys::kEsc);  // skips the test
    session.Send(keys::kEsc);  // cancels on the install-directory screen
    session.WaitExit();
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }

  std::string DumbTerminal() {
    LaunchWith({.setEnv = {{"TERM", "dumb"}}});
    session.WaitExit();
    return session.RawOutput();
  }

  std::string PackAProgram() {
    RunResult r = RunProgram(
        {.argv = {BinPath("twpack"), "pack", "/usr/bin/true", Release().releaseDir, temp / "out"}});
    return r.err;
  }
};

struct Message {
  const char* what;
  // Both take the running test, since its directories exist only after SetUp; a pointer to a
  // Messages member function fits too.
  std::function<std::string(Messages&)> shown;
  std::function<std::string(Messages&)> says;  // the whole line
};

// gtest finds this by argument type and names a failing row with it instead of dumping the
// struct's bytes.
void PrintTo(const Message& m, std::ostream* os) {
  *os << m.what;
}

const Message kMessages[] = {
    {"archive not found in a Linux directory", &Messages::ArchiveNotFound,
     [](Messages& m) {
       return "ERROR: \"" + Upper(fs::canonical(m.StartDir()).string()) +
              "/TW152OS2.ZIP\" not found!";
     }},
    {"a terminal without cursor addressing", &Messages::DumbTerminal,
     [](Messages&) -> std::string {
       // The text is raw terminal output, where each newline arrives as \r\n; twpack's stderr
       // below has a bare \n.
       return "Tarnwick Install needs a terminal that can position the cursor; TERM=dumb\r\n"
              "cannot. Run it in a terminal such as xterm, or set TERM to the terminal's type.\r\n";
     }},
    {"twpack pack on a program that is no installer image", &Messages::PackAProgram,
     [](Messages&) -> std::string {
       return "twpack: /usr/bin/true: not an installer image: it lacks the key block at offset " +
              std::to_string(kKeyBlockOffset) + " (pack the twinstall program the build makes)\n";
     }},
};

class MessageCase : public Messages, public ::testing::WithParamInterface<Message> {};

TEST_P(MessageCase, SaysWhatIsWrongAndWhatToDo) {
  EXPECT_EQ(GetParam().shown(*this), GetParam().says(*this));
}

INSTANTIATE_TEST_SUITE_P(User, MessageCase, ::testing::ValuesIn(kMessages), [](const auto& info) {
  std::string name;
  // gtest allows no spaces or punctuation in test names: "a terminal without cursor addressing"
  // becomes "aterminalwithoutcursoraddressing". Rows must still differ after this.
  for (char c : std::string(info.param.what))
    if (isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
});

}  // namespace
}  // namespace twtest
