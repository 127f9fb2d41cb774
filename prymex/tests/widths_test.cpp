// Fixed-width fields of the makers' commands: a longer text is cut to the
// field (a text padded behind keeps its first characters, a code zero-filled
// in front its last ones) and the printer takes the command.
#include <functional>

#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

class Larguras : public SimFixture {
 public:
  // Every argument the printer received since the journal was cleared.
  std::string Recebido() {
    std::string r;
    for (const auto& e : ecfsim::test::ReadJournal(printer_))
      for (const auto& a : e.args) r += a + "\n";
    return r;
  }
  void Coupon(const char* codigo, const char* nome) {
    abreCupomFiscal();
    insereItemVenda(codigo, nome, "T1700", "UN", 1, 1, 2.50, 0);
  }
};

const std::string kNome45 = "ARROZ BRANCO TIPO 1 LONGO FINO PACOTE DE CINC";  // 45 characters
const std::string kLinha57 = "OBRIGADO PELA PREFERENCIA VOLTE SEMPRE AO NOSSO MERCADO A";
const std::string kNome20 = "RECEBIMENTO DE CONTA";

TEST_F(Larguras, LongerTextsAreCutToTheirFieldsAndAccepted) {
  struct Caso {
    const char *modelo, *impressora, *campo;
    std::function<void(Larguras&)> envia;
    std::string enviado, inteiro;  // what the field holds, and what it must not
  };
  const Caso casos[] = {
      {"YANCO", "Y8000", "14 description", [](Larguras& t) { t.Coupon("123", kNome45.c_str()); }, kNome45.substr(0, 30),
       kNome45.substr(0, 31)},
      {"YANCO", "Y8000", "35 description",
       [](Larguras& t) {
         t.Coupon("123", "ARROZ");
         cancelaDeterminadoItem("1", "123", kNome45.c_str(), "T1700", 1, 2.50);
       },
       kNome45.substr(0, 22), kNome45.substr(0, 23)},
      {"ZANTHUS_IZ-10", "ZAPIF", "12 code", [](Larguras& t) { t.Coupon("001.000100001", "ARROZ"); }, "1.000100001",
       "001.000100001"},
      {"ZANTHUS_IZ-10", "ZAPIF", "19 code",
       [](Larguras& t) {
         t.Coupon("001.000100001", "ARROZ");
         cancelaDeterminadoItem("1", "001.000100001", "ARROZ", "T1700", 1, 2.50);
       },
       "1.000100001", "001.000100001"},
      {"BEMATECH_II", "MP20FI32", "34 promotional line",
       [](Larguras& t) {
         informePublicitario("Volte sempre");
         t.Coupon("123", "ARROZ");
         totalizaCupomFiscal(2.50);
         defineCondicaoPagamento(1, 2.50);
         fechaCupomFiscal();
       },
       "Volte se", "Volte sem"},
      {"SWEDA", "SERSWEDA", "12 promotional segment",
       [](Larguras& t) {
         informePublicitario(kLinha57.c_str());
         t.Coupon("123", "ARROZ");
         totalizaCupomFiscal(2.50);
         defineCondicaoPagamento(1, 2.50);
         fechaCupomFiscal();
       },
       kLinha57.substr(0, 40), kLinha57.substr(0, 41)},
      {"SWEDA", "SERSWEDA", "38 names",
       [](Larguras&) {
         configuraTipoCNF(1, kNome20.c_str());
         atualizaTipoCNF();
       },
       kNome20.substr(0, 15), kNome20.substr(0, 16)},
      {"YANCO", "Y8000", "10 names",
       [](Larguras&) {
         configuraTipoCNF(1, kNome20.c_str());
         atualizaTipoCNF();
       },
       kNome20.substr(0, 15), kNome20.substr(0, 16)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.campo);
    Start(c.modelo, c.impressora);
    ecfsim::test::PreloadRates(printer_, {{'T', 1700}});
    avaliarTributos();
    ecfsim::test::ClearJournal(printer_);
    c.envia(*this);
    // The cut command reached the printer and was taken.
    const std::string recebido = Recebido();
    EXPECT_NE(recebido.find(c.enviado), std::string::npos) << recebido;
    EXPECT_EQ(recebido.find(c.inteiro), std::string::npos) << recebido;
    EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    boxes_.clear();
  }
}

}  // namespace
