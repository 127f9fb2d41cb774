// Tax rates, payment-method and voucher-type names.
#include "platform/rtl/codepage.h"
#include "prymex/driver.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

namespace {
char gLerBuf[kBuf], gConsultaBuf[kBuf];

// The first rate slot is 0 when the driver takes a zero rate, otherwise 1. Every scan of `rates`
// starts here.
int FirstSlot() { return Drv().aliquotaZero ? 0 : 1; }
}  // namespace

std::string lerTributosTexto() {
  const auto op = Drv().lerTributos;
  std::string t = op ? op() : std::string();
  // Keeps at most kBuf - 1 characters, one fewer than the buffers above hold.
  if (t.size() > kBuf - 1) t.resize(kBuf - 1);
  return t;
}

void avaliarTributosImpl() {
  auto& s = St();
  for (int i = 1; i <= 16; ++i) s.rates[i] = RateEntry{};
  if (Drv().aliquotaZero) s.rates[0] = RateEntry{};
  s.rates[17] = {'F', ""};
  s.rates[18] = {'I', ""};
  s.rates[19] = {'N', ""};
  // Without a model the table keeps only the fixed entries reset above.
  if (!HasModel()) {
    NoModel("Erro ao avaliar tributos");
    return;
  }
  std::string t = lerTributosTexto();
  // The parser is given at most 255 characters, even when `kBuf` allows more.
  if (t.size() > 255) t.resize(255);
  ParseTributos(t);
}

void ParseTributos(const std::string& t) {
  const auto op = Drv().parseTributos;
  if (!op) return;  // a family whose reading fills no entry keeps its count
  // The driver's parser starts filling at the first slot and advances `pos` for each entry it
  // fills.
  Tabela tabela{FirstSlot()};
  op(t, tabela);
  // When the parser filled nothing, `pos` is still the first slot and the count is zeroed.
  // Otherwise `rateCount` is left as the parser set it.
  if (tabela.pos == FirstSlot()) St().rateCount = 0;
}

int posicaoAliquota(const std::string& aliquota, int ocorrencia) {
  const auto& s = St();
  if (aliquota.empty()) return -1;
  // An occurrence of 0 counts as 1. With `want` 2, the second slot matching both kind and digits
  // is returned.
  const int want = ocorrencia == 0 ? 1 : ocorrencia;
  const char kind = aliquota[0];
  const std::string digits = Copy(aliquota, 2, 4);
  int seen = 0;
  for (int p = FirstSlot(); p <= 20; ++p)
    if (s.rates[p].kind == kind && s.rates[p].digits == digits && ++seen == want) return p;
  return -1;
}

void atualizaTipoCNFImpl() {
  if (auto op = Drv().atualizaTipoCNF) op();
}

void atualizaCondicaoPagamentoImpl() {
  if (auto op = Drv().atualizaCondicaoPagamento) op();
}

namespace {
void CadastraTributo(const std::string& aliquota) {
  // The table is read again first, so the duplicate check below sees the printer's current rates.
  avaliarTributosImpl();
  if (!HasModel()) {
    NoModel("Erro ao cadastrar tributo");
    return;
  }
  const Driver& d = Drv();
  // A rate already present is sent again only when the driver's `recadastraAliquota` flag is set.
  if (posicaoAliquota(aliquota, 1) != -1 && !d.recadastraAliquota) return;
  // An empty argument is passed with kind ' '.
  const char kind = aliquota.empty() ? ' ' : aliquota[0];
  if (d.cadastraTributo) d.cadastraTributo(aliquota, kind, Copy(aliquota, 2, 4));
}

std::string ConsultaTexto(bool withHeader) {
  avaliarTributosImpl();
  if (!HasModel()) return {};
  const auto& s = St();
  const int first = FirstSlot();
  // Slot 0 adds one entry. For example, with `aliquotaZero` and `rateCount` 3, n is 4 and slots 0
  // to 3 are listed.
  const int n = s.rateCount + (Drv().aliquotaZero ? 1 : 0);
  std::string t = withHeader ? "Consulta de Tributos: " + std::to_string(n) : "";
  for (int p = first; p < first + n && p <= 20; ++p)
    t += (withHeader ? "\n\r" : "") + std::string(1, s.rates[p].kind) + s.rates[p].digits;
  if (t.size() > kBuf) t.resize(kBuf);
  return t;
}
}  // namespace

}  // namespace prymex

using namespace prymex;

extern "C" const char* lerTributos() {
  return GuardText(gLerBuf, [] {
    if (!HasModel()) {
      NoModel("Erro na leitura de tributos");
      return std::string();
    }
    return lerTributosTexto();
  });
}

extern "C" void avaliarTributos() {
  Guard([] { avaliarTributosImpl(); });
}

extern "C" void consultarTributos() {
  Guard([] {
    const std::string t = ConsultaTexto(true);
    // The text is converted from code page 1252 to UTF-8 for display. With no model,
    // `ConsultaTexto` has already reported the error and nothing is shown.
    if (HasModel()) ShowInfo(rtl::Cp1252ToUtf8(t));
  });
}

extern "C" const char* consultarTributosStr() {
  return GuardText(gConsultaBuf, [] { return ConsultaTexto(false); });
}

extern "C" void cadastraTributo(const char* Aliquota) {
  Guard([&] { CadastraTributo(ArgText(Aliquota)); });
}

extern "C" void configuraCondicaoPagamento(uint8_t Indice, const char* Nome) {
  Guard([&] {
    // Payment names take indices 1 to 15. Any other index sets `kInvalidArgument` and leaves the
    // names unchanged.
    if (Indice < 1 || Indice > 15) return SetError(kInvalidArgument);
    St().payNames[Indice] = ArgText(Nome);
  });
}

extern "C" void configuraTipoCNF(uint8_t Indice, const char* Nome) {
  Guard([&] {
    // Voucher-type names take indices 0 to 10.
    if (Indice > 10) return SetError(kInvalidArgument);
    St().cnfNames[Indice] = ArgText(Nome);
  });
}

extern "C" void atualizaTipoCNF() {
  Guard([] {
    // With no model, the error message replaces the driver call.
    if (!HasModel()) return NoModel("Erro ao atualizar comprovante não fiscal");
    atualizaTipoCNFImpl();
  });
}

extern "C" void atualizaCondicaoPagamento() {
  Guard([] {
    if (!HasModel()) return NoModel("Configura condição de pagamento");
    atualizaCondicaoPagamentoImpl();
  });
}
