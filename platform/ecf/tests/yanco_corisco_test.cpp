// The makers reached through files and a program (Yanco) and through a
// counted text with a polled answer (Corisco).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/ecf/sim/sim_text.h"
#include "platform/ecf/tests/ecf_fixture.h"

using namespace ecfsim;

namespace {

// Each test reaches the Y8000WIN program only through Y8000.CMD and Y8000.STS in the work folder.
class YancoTest : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    test::SetClock("Y8000", "2026-03-10 09:00:00");
  }
  // Writes Y8000.CMD, runs "Y8000WIN 2" in the work folder; returns the
  // status file's lines (empty when there is none).
  std::vector<std::string> Run(const std::string& code, const std::string& params) {
    // seq_ starts at 0, so the first call sends 0001 and each later call the next number.
    return RunFile(Zeros(++seq_, 4) + "\r\n" + code + "\r\n" + params + "\r\n");
  }
  std::vector<std::string> RunFile(const std::string& cmd) {
    WriteFile(File("Y8000.CMD"), cmd);
    std::string program = std::string(VOZ_BIN_DIR) + "/Y8000WIN";
    pid_t pid = fork();
    if (pid == 0) {
      // Exit code 127 after a failed chdir or exec makes the exit-status check below fail.
      if (chdir(dir_.c_str()) != 0) _exit(127);
      execl(program.c_str(), program.c_str(), "2", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string sts;
    // A missing status file gives an empty vector, which the offline case relies on.
    if (!ReadFile(File("Y8000.STS"), &sts)) return {};
    std::vector<std::string> lines = Split(sts, '\n');
    for (std::string& l : lines)
      if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  int seq_ = 0;
};

TEST_F(YancoTest, FullCouponThroughTheCommandProgram) {
  std::string rates = "T1700S0500" + std::string(11, ' ');
  ASSERT_EQ(Run("04", rates).at(0), "0");
  ASSERT_EQ(Run("0E", PadRight("DINHEIRO", 15) + std::string(14 * 15, ' ')).at(0), "0");
  ASSERT_EQ(Run("13", "0").at(0), "0");
  auto item = [](const std::string& code, const std::string& d, int64_t price, int64_t qty, const std::string& r) {
    // The fields are a 13-digit code, a 30-character description, a 9-digit price, a 7-digit
    // quantity, 12 zeros, the two-character position and a final 1.
    return Zeros(std::stoll(code), 13) + PadRight(d, 30) + Zeros(price, 9) + Zeros(qty, 7) + Zeros(0, 12) + r + "1";
  };
  ASSERT_EQ(Run("14", item("789", "ARROZ", 2500, 1500, "01")).at(0), "0");
  ASSERT_EQ(Run("14", item("790", "FEIJAO", 1000, 3000, "14")).at(0), "0");
  ASSERT_EQ(Run("14", item("791", "SERVICO", 80000, 250, "02")).at(0), "0");
  // Position 05 has no rate, so the item is refused with 34.
  EXPECT_EQ(Run("14", item("792", "X", 1000, 1000, "05")).at(0), "34");
  // 1A cancels the last item and 1B gives a 1,00 discount, leaving 3,75 + 3,00 - 1,00 = 5,75,
  // which the payment of 5750 settles.
  ASSERT_EQ(Run("1A", "").at(0), "0");
  ASSERT_EQ(Run("1B", Zeros(1000, 13) + "00000").at(0), "0");
  ASSERT_EQ(Run("15", "01" + Zeros(5750, 13)).at(0), "0");
  ASSERT_EQ(Run("16", "00" + PadRight(PadRight("OBRIGADO", 42), 168)).at(0), "0");
  std::vector<std::string> sts = Run("2E", "");
  ASSERT_EQ(sts.size(), 3u);
  EXPECT_EQ(sts[1], "T1700S0500");
  EXPECT_EQ(sts[2].substr(sts[2].size() - 5, 4), "0001");  // the four before the last
  test::SetCoverOpen("Y8000", true);
  test::SetDrawerOpen("Y8000", true);
  std::vector<std::string> status = Run("25", "");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[1][4], '1');  // physical failure
  EXPECT_EQ(status[1][6], '0');  // drawer open
  test::SetCoverOpen("Y8000", false);
  std::vector<std::string> number = Run("34", "076");
  EXPECT_EQ(number.at(0), "0");
  EXPECT_EQ(number.at(1), "ECF-0001");
  State s = test::ReadState("Y8000");
  EXPECT_EQ(s.grand_total, 575);
  EXPECT_EQ(s.today.per_position[kPosF], 300);
}

TEST_F(YancoTest, ManagerialReadingStaysOpenUntilClosed) {
  ASSERT_EQ(Run("24", "0").at(0), "0");
  // While the reading opened by 24 with 0 stays open, a coupon gets 43; once 2C closes it, a
  // second 2C finds nothing to close and gets 41.
  EXPECT_EQ(Run("13", "0").at(0), "43");
  ASSERT_EQ(Run("2C", "").at(0), "0");
  EXPECT_EQ(Run("2C", "").at(0), "41");
  ASSERT_EQ(Run("24", "1").at(0), "0");
  // This Z raises crz to 1, and afterwards both another Z and a coupon get 49.
  ASSERT_EQ(Run("22", "1").at(0), "0");
  EXPECT_EQ(Run("22", "1").at(0), "49");
  EXPECT_EQ(Run("13", "0").at(0), "49");
  EXPECT_EQ(test::ReadState("Y8000").crz, 1);
}

TEST_F(YancoTest, RefusalsMalformedCommandsAndNoAnswer) {
  EXPECT_EQ(Run("14", "short").at(0), "36");
  EXPECT_EQ(Run("1D", "").at(0), "41");                // no coupon open
  EXPECT_EQ(Run("04", "T1700").at(0), "36");           // not thirteen positions
  EXPECT_EQ(RunFile("1\r\n13\r\n0\r\n").at(0), "36");  // a sequence of fewer than four digits
  EXPECT_EQ(RunFile("0001\r\n13\r\n").at(0), "36");    // no parameter line
  ASSERT_EQ(Run("13", "0").at(0), "0");
  // A second coupon open while the first is still open gets 43.
  EXPECT_EQ(Run("13", "0").at(0), "43");
  test::CorruptReplies("Y8000", 1);
  // The first status line carries the garbled reply instead of a code.
  EXPECT_EQ(Run("1D", "").at(0), "\x01?#");
  test::SetOffline("Y8000", true);
  EXPECT_TRUE(Run("1D", "").empty());  // no status file at all
}

class CoriscoTest : public EcfFolder {
 protected:
  void SetUp() override {
    EcfFolder::SetUp();
    test::SetClock("ECFCOM32", "2026-03-10 09:00:00");
    send_ = ECF_FN("ecfcom32", eEnviaString);
    poll_ = ECF_FN("ecfcom32", efQtdRxBuf);
    receive_ = ECF_FN("ecfcom32", eRecebeString);
    ASSERT_NE(send_, nullptr);
  }
  // A counted text: reference count, length, characters, zero.
  int Send(const std::string& frame) {
    // Only a pointer to the characters is passed, so the length must sit in the four bytes before
    // them, as the count check in the next test shows.
    std::vector<char> block(8 + frame.size() + 1, '\0');
    int32_t refs = -1, len = static_cast<int32_t>(frame.size());
    std::memcpy(block.data(), &refs, 4);
    std::memcpy(block.data() + 4, &len, 4);
    std::memcpy(block.data() + 8, frame.data(), frame.size());
    const char* text = block.data() + 8;
    return send_(&text);
  }
  std::string Answer() {
    char buf[512];
    short count = 0;
    receive_(buf, &count);
    // count is the number of bytes filled, so the returned string keeps the closing byte 3 and any
    // embedded zeros.
    return std::string(buf, static_cast<size_t>(count));
  }
  decltype(&eEnviaString) send_ = nullptr;
  decltype(&efQtdRxBuf) poll_ = nullptr;
  decltype(&eRecebeString) receive_ = nullptr;
};

TEST_F(CoriscoTest, DayStartSequenceAndRateReading) {
  test::PreloadRates("ECFCOM32", {{'T', 1700}, {'S', 500}});
  ASSERT_EQ(Send("\x1B"
                 "E"),
            0);
  EXPECT_EQ(Answer(), "0\x03");
  ASSERT_EQ(Send("\x1B"
                 "4T24"),
            0);
  EXPECT_EQ(Answer(), "D20260309\x03");
  ASSERT_EQ(Send("\x1B"
                 "4D"),
            0);
  EXPECT_EQ(Answer(), "D10/03/2026\x03");
  ASSERT_EQ(Send("\x1B"
                 "1A"),
            0);
  ASSERT_EQ(Send("\x1B"
                 "3IL01"),
            0);
  EXPECT_EQ(Answer(), "L1700\x03");
  ASSERT_EQ(Send("\x1B"
                 "3IL02"),
            0);
  EXPECT_EQ(Answer(), "\x03");
  ASSERT_EQ(Send("\x1B"
                 "3iL01"),
            0);
  EXPECT_EQ(Answer(), "L0500\x03");
  ASSERT_EQ(Send("\x1B"
                 "3NE1SANGRIA\r"),
            0);
  // The name is stored without its closing CR.
  EXPECT_EQ(test::ReadState("ECFCOM32").voucher_names[1], "SANGRIA");
  EXPECT_NE(Send("\x1B"
                 "3NE1SANGRIA"),
            0);  // the name ends with CR
  EXPECT_NE(Send("\x1B"
                 "3NE1SAN\rGRIA\r"),
            0);              // and holds none
  EXPECT_NE(Send("0V"), 0);  // no ESC
}

TEST_F(CoriscoTest, TextWithoutItsCountIsRefusedAndSlowAnswersArriveLate) {
  // The count claims 9 characters where only three follow, so the text is refused.
  std::vector<char> block = {0, 0, 0, 0, 9, 0, 0, 0, '\x1B', '0', 'V', '\0'};  // count says 9
  const char* text = block.data() + 8;
  EXPECT_NE(send_(&text), 0);
  test::SetDelay("ECFCOM32", 150);
  ASSERT_EQ(Send("\x1B"
                 "E"),
            0);
  // With the delay, nothing waits right after the send; 200 ms later, the two bytes of the answer
  // do.
  EXPECT_EQ(poll_(), 0);
  usleep(200 * 1000);
  EXPECT_EQ(poll_(), 2);
  EXPECT_EQ(Answer(), "0\x03");
}

}  // namespace
