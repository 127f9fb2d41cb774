// Each family answers a refusal with its own native code, the one whose
// common message the fiscal library shows for it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/ecf/sim/sim_text.h"
#include "platform/ecf/tests/ecf_fixture.h"

using namespace ecfsim;

namespace {

// One column of the table: the printer's state name, and a call that tries to open a coupon
// through that family's own entry point, turning its answer (an int, an error text or a reply
// text) into a string so every column compares alike.
struct Family {
  const char* printer;
  std::function<std::string(EcfFolder&)> open_coupon;  // the native answer, as text
};

// Lets the lambdas in Families reach the protected Resolve by casting the fixture down; the cast
// holds because each fixture in this file derives from ErrorCodes.
class ErrorCodes : public EcfFolder {
 public:
  using EcfFolder::Resolve;
};

// The order must match the columns of Row::want: NCR, Schalter, Zanthus, Urano, Sweda.
std::vector<Family> Families() {
  return {
      {"ECFDLL32",
       [](EcfFolder& f) {
         auto send = static_cast<ErrorCodes&>(f).Resolve<decltype(IF_SendCmd)>("ecfdll32", ECF_SYM_IF_SendCmd);
         char reply[1008];
         return std::to_string(send("10", reply, 1008));
       }},
      {"DLL32PHI",
       [](EcfFolder& f) {
         return std::to_string(static_cast<ErrorCodes&>(f).Resolve<decltype(ecfImpCab)>("dll32phi", "ecfImpCab")(31));
       }},
      {"ZAPIF",
       [](EcfFolder& f) {
         auto z = static_cast<ErrorCodes&>(f).Resolve<decltype(ZAPIF)>("zapif", "ZAPIF");
         char reply[1008], error[1008], extra[1008];
         z(10, "\\\\", reply, 0, error, extra);
         // The error text has one letter before its code, so five characters from index 1 give the
         // bare number, such as "00011" for no paper.
         return std::string(error).substr(1, 5);
       }},
      {"DLLLOG32",
       [](EcfFolder& f) {
         return std::to_string(
             static_cast<ErrorCodes&>(f).Resolve<decltype(ecf_ImprimeCabecalho)>("dlllog32", "ecf_ImprimeCabecalho")());
       }},
      {"SERSWEDA",
       [](EcfFolder& f) {
         auto send = static_cast<ErrorCodes&>(f).Resolve<decltype(EnviaComando)>("sersweda", "EnviaComando");
         unsigned char reply[256];
         send("\x1B.17}", reply);
         std::string r = FromShort(reply);
         // Fewer than three characters means no reply at all; a 'P' as the third character is the
         // paper state; any other refusal carries its message from the seventh character to just
         // before the last.
         return r.size() < 3 ? std::string("(none)") : r[2] == 'P' ? std::string("P") : r.substr(6, r.size() - 7);
       }},
  };
}

TEST_F(ErrorCodes, NativeCodesPerFamily) {
  // Columns: NCR, Schalter, Zanthus, Urano, Sweda (the reply text).
  struct Row {
    Err err;
    std::vector<std::string> want;
  } rows[] = {
      {Err::NoPaper, {"34", "81", "00011", "111", "P"}},
      {Err::NoAnswer, {"-1", "4", "00012", "8", "(none)"}},
      {Err::ZPending, {"92", "113", "00016", "48", ErrMessage(Err::ZPending)}},
      {Err::ZAlreadyDone, {"57", "114", "00001", "205", ErrMessage(Err::ZAlreadyDone)}},
      {Err::DocumentOpen, {"89", "65", "00001", "50", ErrMessage(Err::DocumentOpen)}},
  };
  std::vector<Family> families = Families();
  for (const Row& row : rows) {
    for (size_t i = 0; i < families.size(); ++i) {
      const Family& fam = families[i];
      // Each cell starts from a fresh printer, so no fault or state is left over from the previous
      // row or family.
      test::Reset(fam.printer);
      if (row.err == Err::NoPaper)
        test::SetPaper(fam.printer, Paper::Out);
      else if (row.err == Err::NoAnswer)
        test::SetOffline(fam.printer, true);
      else
        test::FailNext(fam.printer, 1, row.err);
      EXPECT_EQ(fam.open_coupon(*this), row.want[i]) << fam.printer << " " << ErrName(row.err);
      // A refused opening never numbers a coupon.
      EXPECT_EQ(test::ReadState(fam.printer).coo, 0) << fam.printer;
    }
  }
}

TEST_F(ErrorCodes, YancoStatusForTheStateRefusalIs53) {
  // The fiscal library reports 53 as 54, "not allowed in the present state".
  test::FailNext("Y8000", 1, Err::NotAllowedInState);
  std::string cmd = "0001\r\n13\r\n0\r\n";
  WriteFile(File("Y8000.CMD"), cmd);
  std::string program = std::string(VOZ_BIN_DIR) + "/Y8000WIN";
  pid_t pid = fork();
  // The child runs the Yanco program from the work folder, where it reads Y8000.CMD and writes
  // Y8000.STS; _exit keeps a failed child out of the parent's test teardown.
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(Read("Y8000.STS").substr(0, 4), "53\r\n");
}

}  // namespace
