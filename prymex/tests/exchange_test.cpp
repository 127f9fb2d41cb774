// The exchanges' reading of a maker's answer, with the maker's functions
// replaced by fakes of the same signature.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/tests/temp_dir.h"
#include "prymex/core.h"
#include "prymex/families/bematech/bematech.h"
#include "prymex/families/corisco/corisco.h"
#include "prymex/families/sweda/sweda.h"
#include "prymex/families/yanco/yanco.h"
#include "prymex/families/zanthus/zanthus.h"
#include "prymex/prymex.h"
#include "prymex/prymex_host.h"

using namespace prymex;

namespace {

std::string gReply, gError, gFrame;
short gResult;

void FakeEnviaComando(const char* frame, unsigned char* reply) {
  gFrame = frame;
  reply[0] = static_cast<unsigned char>(gReply.size());
  memcpy(reply + 1, gReply.data(), gReply.size());
}

short FakeZapif(int, const char*, char* reply, int, char* error, char*) {
  strcpy(reply, gReply.c_str());
  strcpy(error, gError.c_str());
  return gResult;
}

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWorkFolder(folder_);
    ReiniciaEstado();
  }
  void TearDown() override { ReiniciaEstado(); }
  void Select(const char* model) {
    St().model = localizaNome(model, ModelNames(), static_cast<int>(kModels.size()) - 1);
  }
  rtl_test::TempDir tmp_;
  const std::string folder_ = tmp_.path();
};

TEST_F(Exchange, SwedaReplyClasses) {
  Select("SWEDA");
  sweda::Fn().EnviaComando = FakeEnviaComando;
  struct Case {
    const char* reply;
    int result;
    const char* text;
  } cases[] = {
      {".+0001}", 0, "Sem erro"},
      {".-P001}", 1, "Erro na impressora. Verifique status"},
      {"abcdefghij", 2, "ghi"},
      {"", 2, ""},
  };
  for (const auto& c : cases) {
    gReply = c.reply;
    EXPECT_EQ(comandoSweda("17", ""), c.result) << c.reply;
    EXPECT_EQ(St().lastReply, Cp(c.text)) << c.reply;
  }
  EXPECT_EQ(gFrame, "\x1b.17}");
  std::ifstream log(folder_ + "/sweda.log");
  std::string first;
  std::getline(log, first);
  EXPECT_EQ(first, "\x1b.17}\r");
}

TEST_F(Exchange, ZanthusErrorNumberOrNegatedResult) {
  Select("ZANTHUS_QZ1000");
  zanthus::Fn().ZAPIF = FakeZapif;
  gReply = "ok";
  gError = "E00012 Impressora nao responde";
  gResult = 1;
  EXPECT_EQ(comandoZanthus(10, "\\\\").text, "ok");
  EXPECT_EQ(St().lastError, 12);
  gError = "";
  gResult = 5;
  comandoZanthus(10, "\\\\");
  EXPECT_EQ(St().lastError, -5);
  // An error text whose number the 16-bit code cannot hold is an error all the same, never 0.
  for (const char* text : {"E65536 ?", "E99999", "Exx"}) {
    gError = text;
    comandoZanthus(10, "\\\\");
    EXPECT_EQ(St().lastError, -1) << text;
  }
}

std::vector<std::string> gZanthusLines;
short FakeZapifVoucher(int funcao, const char* params, char* reply, int, char*, char*) {
  if (funcao == 55) strcpy(reply, gReply.c_str());
  const std::string p = params;
  if (funcao == 8 && p.rfind("\\0\\Forma", 0) != 0) gZanthusLines.push_back(p);
  return 0;
}

// The linked voucher's line width comes from the printer: a width no whole number of the
// library can hold is not one, and the lines are cut at the usual 42.
TEST_F(Exchange, ZanthusVoucherWidthFromTheReply) {
  Select("ZANTHUS_IZ-10");
  zanthus::Fn().ZAPIF = FakeZapifVoucher;
  const std::string line85(85, 'x');
  struct Case {
    const char* width;
    std::vector<size_t> pieces;
  } cases[] = {
      {"40", {40, 40, 5}},         {"abc", {42, 42, 1}},        {"0", {42, 42, 1}},
      {"4294967297", {42, 42, 1}}, {"2147483648", {42, 42, 1}}, {"-5", {42, 42, 1}},
  };
  for (const auto& c : cases) {
    gReply = std::string("\\a\\b\\c\\d\\") + c.width + "\\";
    gZanthusLines.clear();
    addLinhaCNFVinculado(line85.c_str());
    emiteCNFVinculado(1);
    std::vector<size_t> got;
    for (const auto& l : gZanthusLines) got.push_back(l.size() - 5);  // "\0\" before, "\\" after
    EXPECT_EQ(got, c.pieces) << c.width;
  }
}

TEST_F(Exchange, MissingFunctionsAreReportedBeforeAnyCall) {
  Select("SWEDA");
  EXPECT_EQ(comandoSweda("17", ""), kFunctionMissing);
  Select("CORISCO");
  EXPECT_EQ(comandoCorisco("0V", ""), kFunctionMissing);
  Select("ZANTHUS_2e");
  comandoZanthus(10, "\\\\");
  EXPECT_EQ(St().lastError, kFunctionMissing);
}

unsigned char gVars[2];
int FakeFormataTX(const char*) { return 0; }
int FakeLeVariaveis(char* b) {
  memcpy(b, gVars, 2);
  return 0;
}

TEST_F(Exchange, BematechIssFlagsByModel) {
  std::ofstream(folder_ + "/mp20fi.ret") << "0317001200050\r\n";
  struct Case {
    const char* model;
    unsigned char b0, b1;
    const char* reading;
  } cases[] = {
      {"BEMATECH_II", 0x05, 0x00, "000050317001200050"},
      // first byte high, then the sixteen bits in reverse order: 80 00 is 1
      {"BEMATECH_II3", 0x80, 0x00, "000010317001200050"},
  };
  for (const auto& c : cases) {
    Select(c.model);
    bematech::Fn().FormataTX = FakeFormataTX;
    bematech::Fn().Le_Variaveis = FakeLeVariaveis;
    gVars[0] = c.b0;
    gVars[1] = c.b1;
    EXPECT_EQ(lerTributosTexto(), c.reading) << c.model;
  }
  Select("BEMATECH_IIM");
  bematech::Fn().FormataTX = FakeFormataTX;
  std::ofstream(folder_ + "/mp20fi.ret") << "\x05\x80\r\n";
  // The kinds are the two flag characters' bits, "1" an ISS rate.
  EXPECT_EQ(lerTributosTexto().substr(0, 16), "TTTTTSTSSTTTTTTT");
}

int FakeFormataTXSemResposta(const char*) { return 0; }

// A Bematech command that returns 0 but leaves no answer in mp20fi.ret: what an earlier command
// left there is never read as this one's answer.
TEST_F(Exchange, BematechAnswerLeftByAnEarlierCommandIsNotRead) {
  Select("BEMATECH_II");
  bematech::Fn().FormataTX = FakeFormataTXSemResposta;
  const std::string antiga = "000123";  // the answer of an earlier command
  struct Case {
    const char* consulta;
    std::function<std::string()> le;
    const char* lido;  // what the export gives for an answer that never came
  } cases[] = {
      {"obtemNumeroCupom", [] { return std::string(obtemNumeroCupom()); }, ""},
      {"obtemNumeroImpressora", [] { return std::string(obtemNumeroImpressora()); }, "Erro ao obter numero"},
      {"leituraXSerial",
       [this] {
         char retorno[kBuf];
         leituraXSerial(retorno);
         std::ifstream f(folder_ + "/leituraX.fis", std::ios::binary);
         return std::string(std::istreambuf_iterator<char>(f), {});
       },
       ""},
      {"leituraMemoriaFiscal",
       [this] {
         leituraMemoriaFiscal("1", "1");
         std::ifstream f(folder_ + "/memory.fis", std::ios::binary);
         return std::string(std::istreambuf_iterator<char>(f), {});
       },
       ""},
  };
  for (const auto& c : cases) {
    std::ofstream(folder_ + "/mp20fi.ret", std::ios::binary) << antiga << "\r\n";
    St().lastError = 0;
    EXPECT_EQ(c.le(), c.lido) << c.consulta;
    EXPECT_EQ(St().lastError, kUnreadableReply) << c.consulta;
  }
  // A refused reading keeps the printer's code.
  bematech::Fn().FormataTX = [](const char*) { return 5; };
  char retorno[kBuf];
  leituraXSerial(retorno);
  EXPECT_EQ(St().lastError, 5);
}

// A refused fiscal-memory reading keeps the printer's code: its empty answer is copied as an empty
// memory.fis, never raised as a file error.
TEST_F(Exchange, BematechEmptyMemoryReadingIsCopiedEmpty) {
  Select("BEMATECH_II");
  bematech::Fn().FormataTX = [](const char*) { return 5; };
  std::ofstream(folder_ + "/mp20fi.ret", std::ios::binary).flush();
  std::ofstream(folder_ + "/memory.fis", std::ios::binary) << "antiga\r\n";
  leituraMemoriaFiscal("1", "1");
  EXPECT_EQ(St().lastError, 5);
  std::ifstream f(folder_ + "/memory.fis", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "");
}

std::vector<std::string> gBemaFrames;
int FakeFormataTXAnota(const char* frame) {
  gBemaFrames.push_back(frame);
  return 0;
}

// The day start switches daylight saving only when the printer's flag differs: a flag that never
// came is not "off", so nothing is switched and the answer is reported unreadable.
TEST_F(Exchange, BematechDayStartWithoutTheFlagSwitchesNothing) {
  Select("BEMATECH_II");
  bematech::Fn().FormataTX = FakeFormataTXAnota;
  for (uint8_t verao : {0, 1}) {
    gBemaFrames.clear();
    horarioDeVerao(verao);
    iniciaDia("MARIA");
    EXPECT_EQ(St().lastError, kUnreadableReply) << int{verao};
    ASSERT_FALSE(gBemaFrames.empty());
    EXPECT_EQ(gBemaFrames.back(), "\x1b|35|17|\x1b") << int{verao};
  }
}

}  // namespace

// The command program's answer is read only when whole: an empty, garbled or cut-off status file
// is "no answer" (3), never success.
TEST(YancoReply, OnlyAWholeAnswerIsRead) {
  struct Case {
    const char* text;
    const char* codigo;
    int result;
    const char* data;
  } cases[] = {
      {"0\r\n\r\n", "13", 0, ""},
      {"0\r\n000123\r\n", "2E", 123, "000123"},  // a code in the data line
      {"10\r\n\r\n", "13", 10, ""},
      {"0\r\n1\r\n2\r\n000045\r\n", "2EC", 0, "000045"},  // the number asked for
      {"", "16", 3, ""},
      {"\x01?#\r\n", "16", 3, ""},  // garbled
      {"0\r\n", "16", 3, ""},       // the data line never came
      {"0\r\n00", "16", 3, ""},     // cut off in the data line
      {"0", "16", 3, ""},
      {"OK\r\n\r\n", "16", 3, ""},
      // a status the 16-bit code cannot hold is garbled: it must not wrap to 0, success
      {"65536\r\n\r\n", "16", 3, ""},
      {"99999999999\r\n\r\n", "16", 3, ""},
      {"1e300\r\n\r\n", "16", 3, ""},
      {"0\r\n99999999999\r\n", "2E", 0, "99999999999"},  // a number, not a code
      // nor is one with decimals: the status stands, the data is kept whole
      {"0\r\n12,5\r\n", "2E", 0, "12,5"},
      {"0\r\n-0,5\r\n", "16", 0, "-0,5"},
      {"0\r\n17,0\r\n", "16", 17, "17,0"},
      // a status with decimals is no code: read as its whole part, 0,5 would be success
      {"0,5\r\n\r\n", "16", kUnreadableReply, ""},
      {"-0,5\r\n\r\n", "16", kUnreadableReply, ""},
      {"10,5\r\n000017\r\n", "16", kUnreadableReply, ""},
      {"0,0\r\n\r\n", "16", 0, ""},
  };
  for (const auto& c : cases) {
    std::string data = "velho";
    EXPECT_EQ(ParseYancoReply(c.text, c.codigo, data), c.result) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(data, c.data) << testing::PrintToString(std::string(c.text));
  }
}
