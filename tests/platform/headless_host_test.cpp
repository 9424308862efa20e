#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::ScratchFolder;

TEST(HeadlessHost, MessagesBecomeCp932LogLinesAndTakeUnattendedAnswerNothingStarts) {
  ScratchFolder scratch;
  HeadlessHost host(scratch / "vestan.log", false);
  HostMessage question;
  question.Text = "書き込み保護されています";
  question.Buttons = MessageButtons::kYesNo;
  question.UnattendedAnswer = MessageAnswer::kNo;
  EXPECT_EQ(host.ShowMessage(question), MessageAnswer::kNo);
  host.Log("second");
  EXPECT_FALSE(host.OpenWithDesktop("report.txt"));
  EXPECT_FALSE(host.StartProgram({"gedit", {"+12", "a b.nc"}, ""}));
  host.PlaySound("toolchg.wav", SoundWait::kUntilPlayed);  // silent, returns

  const std::string log = ScratchFolder::Read(scratch / "vestan.log");
  // Each line: 19 characters of time, the fullwidth colon 0x81 0x46, the text.
  const std::string first = log.substr(0, log.find('\n'));
  EXPECT_EQ(first.substr(19),
            "\x81\x46VESTAN9: \x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x95\xDB\x8C\xEC\x82\xB3\x82\xEA"
            "\x82\xC4\x82\xA2\x82\xDC\x82\xB7");
  EXPECT_NE(log.find("\x81\x46second\n"), std::string::npos);
  EXPECT_NE(log.find("report.txt"), std::string::npos);
  EXPECT_NE(log.find("Not started (no desktop): gedit +12 a b.nc\n"), std::string::npos);
}

// Held from the start of a program until the settings name the log's
// folder: the first lines go to that folder's log with the rest, none to
// the one the host began with; held lines whose file is never set go to
// that one when the host ends.
TEST(HeadlessHost, HeldLinesGoToTheLogFileSetLater) {
  ScratchFolder scratch;
  {
    HeadlessHost host(scratch / "first.log", false);
    host.SetPlainLog(true);
    host.HoldLogUntilPathSet();
    host.Log("started");
    host.Log("note");
    host.SetLogPath(scratch / "logs/vestan.log");
    host.Log("after");
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "first.log"));
  const std::string log = ScratchFolder::Read(scratch / "logs/vestan.log");
  EXPECT_NE(log.find(": started\n"), std::string::npos) << log;
  EXPECT_LT(log.find(": started\n"), log.find(": note\n"));
  EXPECT_LT(log.find(": note\n"), log.find(": after\n"));
  {
    HeadlessHost host(scratch / "never.log", false);
    host.HoldLogUntilPathSet();
    host.Log("held");
  }
  EXPECT_NE(ScratchFolder::Read(scratch / "never.log").find("held"), std::string::npos);
}

// A log entry is one line whatever it quotes: control characters of an NC
// line or a file name (a terminal's title sequence, a screen clear, NUL
// bytes) are written escaped, to the log and to the terminal; a message's
// own line end ends its entry.
TEST(HeadlessHost, ControlCharactersAreLoggedEscaped) {
  ScratchFolder scratch;
  HeadlessHost host(scratch / "vestan.log", false);
  host.SetPlainLog(true);
  host.Log(std::string("prog.nc(3): G01\x1b]0;owned\x07 X1.\x1b[2J") + std::string(3, '\0') + "\n");
  host.Log("next\r\n");
  const std::string log = ScratchFolder::Read(scratch / "vestan.log");
  EXPECT_NE(log.find(": prog.nc(3): G01\\x1b]0;owned\\x07 X1.\\x1b[2J\\x00\\x00\\x00\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(": next\n"), std::string::npos) << log;
  for (const char c : log) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << log;
}

}  // namespace
}  // namespace vestan
