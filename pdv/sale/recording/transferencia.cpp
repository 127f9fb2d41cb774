#include "pdv/sale/recording/transferencia.h"

#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/sessao.h"
#include "pdv/core/status.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/sale/recording/cabecalho.h"
#include "pdv/sale/recording/gravacao_tabelas.h"
#include "pdv/sale/recording/grupos_tabelas.h"
#include "pdv/sale/recording/recebimento_pedido.h"
#include "platform/bde/errors.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace recording {

namespace {

// Rows moved per transaction: one commit's flushes shared by many rows,
// while the write locks stay short.
constexpr size_t kLote = 32;

using bde::TTable;
using bde::Variant;
using rtl::Currency;

Variant V(int64_t n) { return Variant(n); }
int64_t I(const TTable& t, const char* campo) { return t.FieldByName(campo)->AsInteger(); }
std::string S(const TTable& t, const char* campo) { return t.FieldByName(campo)->AsString(); }
Currency C(const TTable& t, const char* campo) { return t.FieldByName(campo)->AsCurrency(); }

// ---- copy by field name ----

enum class Tipo { Texto, Numero, Data, Logico, Outro };
Tipo TipoDe(bde::TFieldType t) {
  if (bde::IsTextType(t)) return Tipo::Texto;
  if (bde::IsNumericType(t)) return Tipo::Numero;
  if (bde::IsDateTimeType(t)) return Tipo::Data;
  if (t == bde::TFieldType::ftBoolean) return Tipo::Logico;
  return Tipo::Outro;
}

// Every stored field of `origem` has a field of its name and kind in `destino`.
void VerificaEstrutura(const TTable& origem, const TTable& destino) {
  for (int i = 0; i < origem.FieldCount(); ++i) {
    const bde::TField* f = origem.Fields(i);
    if (f->FieldKind() != bde::TFieldKind::fkData) continue;
    const bde::TField* d = destino.FindField(f->FieldName());
    if (!d)
      throw bde::EDatabaseError("O campo " + f->FieldName() + " de " + origem.TableName + " não existe em " +
                                destino.TableName);
    if (TipoDe(d->DataType()) != TipoDe(f->DataType()))
      throw bde::EDatabaseError("O campo " + f->FieldName() + " de " + origem.TableName + " tem outro tipo em " +
                                destino.TableName);
  }
}

// Gives the row being inserted in `destino` every field of the current row of
// `origem` by name, but `exceto`. The names are matched once, for all the rows
// a loop copies (the fields stay while both tables are open).
class CopiaPorNome {
 public:
  CopiaPorNome(const TTable& origem, TTable& destino, const char* exceto) {
    for (int i = 0; i < origem.FieldCount(); ++i) {
      const bde::TField* f = origem.Fields(i);
      if (f->FieldKind() != bde::TFieldKind::fkData) continue;
      if (rtl::SameText(f->FieldName(), exceto)) continue;
      pares_.emplace_back(f, destino.FieldByName(f->FieldName()));
    }
  }
  void operator()() const {
    for (const auto& [de, para] : pares_) para->SetValue(de->Value());
  }

 private:
  std::vector<std::pair<const bde::TField*, bde::TField*>> pares_;
};

// ---- transactions ----

// The tables a failed transaction may have left in edit or insert state.
std::vector<TTable*> Todas(const TabelasVenda& t) {
  std::vector<TTable*> r;
  for (TTable* x : {t.TbVenPdv, t.TbMspPdv, t.TbLanRecPdv, t.TbChqRecPdv, t.TbVenda, t.TbMsp, t.TbCan, t.TbCanD,
                    t.TbLanRec, t.TbChqRec, t.TbCli, t.TbEmp})
    if (x) r.push_back(x);
  return r;
}

void Desfaz(const TabelasVenda& t) noexcept {
  for (TTable* x : Todas(t)) {
    try {
      if (x->State() == bde::TDataSetState::dsEdit || x->State() == bde::TDataSetState::dsInsert) x->Cancel();
    } catch (...) {
    }
  }
  try {
    bde::TSession& s = t.TbVenPdv->Session();
    if (s.InTransaction()) s.Rollback();
  } catch (...) {
  }
  for (TTable* x : Todas(t)) {
    try {
      if (x->Active()) x->Refresh();
    } catch (...) {
    }
  }
}

// What one transfer moves, in this order: order headers (with their items
// and receivables), receivables without an order, cheques.
struct Movimento {
  enum Tipo { Pedido, Lancamento, Cheque } tipo;
  int64_t numero;    // PED_MSA, NUM_LAN or LAN_CHQ
  int64_t flag = 0;  // FLG_MSA of an order
};
constexpr size_t kNenhum = static_cast<size_t>(-1);

// Moves the items from `de` on in order, kLote to a transaction: one commit
// for whatever a transfer after a sale carries. `quebra(i)` tells that item i
// must start a transaction of its own (it takes a lock other work takes
// first). Returns kNenhum when all moved; else the error is shown, the items
// of the failed transaction before the failing one are moved again and
// committed, and the failing item's index is returned.
size_t EmLotes(const TabelasVenda& t, const std::vector<Movimento>& itens, size_t de,
               const std::function<void(const Movimento&)>& move, const std::function<bool(const Movimento&)>& quebra) {
  bde::TSession& sessao = t.TbVenPdv->Session();
  size_t i = de;
  int esperas = 0;
  while (i < itens.size()) {
    const size_t inicio = i;
    try {
      sessao.StartTransaction();
      while (i < itens.size() && i - inicio < kLote && (i == inicio || !quebra(itens[i]))) {
        move(itens[i]);
        ++i;
      }
      sessao.Commit();
      esperas = 0;
    } catch (const std::exception& e) {
      // A row or a number another station holds for a moment (a recording):
      // the batch waits and is tried again, a bounded number of times.
      if (ErroDeTrava(e) && ++esperas <= kTentativasTrava) {
        Desfaz(t);
        i = inicio;
        core::MostraStatus(kAguardandoRegistro);
        core::Delay(kEsperaTravaMs);
        core::MostraStatus("");
        continue;
      }
      Desfaz(t);
      std::string erro = e.what();
      if (i > inicio) {
        // The rows before the failing one were sound: move them on their own.
        try {
          sessao.StartTransaction();
          for (size_t k = inicio; k < i; ++k) move(itens[k]);
          sessao.Commit();
        } catch (const std::exception&) {
          Desfaz(t);
        }
      }
      core::TrataErro("Não foi possível gravar registro!", std::runtime_error(erro));
      return i;
    }
  }
  return kNenhum;
}

// Keeps a table's order and gives it back.
class Ordem {
 public:
  Ordem(TTable& t, const char* campos) : t_(t), antes_(t.IndexFieldNames()), nome_(t.IndexName()) {
    t_.SetIndexFieldNames(campos);
  }
  ~Ordem() {
    try {
      if (!nome_.empty())
        t_.SetIndexName(nome_);
      else
        t_.SetIndexFieldNames(antes_);
    } catch (...) {
    }
  }

 private:
  TTable& t_;
  std::string antes_, nome_;
};

// Stands on the row and takes its record lock, kept to the end of the
// transaction. False when the row is gone or another transfer holds it (that
// one moves it).
bool Trava(TTable& t, const char* campo, int64_t valor) {
  if (!t.Locate(campo, V(valor))) return false;
  try {
    t.Edit();
  } catch (const bde::ERecordLocked&) {
    return false;
  } catch (const bde::EDatabaseError&) {
    t.Refresh();
    if (t.Locate(campo, V(valor))) throw;
    return false;
  }
  t.Cancel();  // the lock stays with the transaction
  return true;
}

// ---- receivables ----

// Raises the client's used credit by the receivable, unless the recording
// charged it already (ASS_OPR 65535), it is settled or has no client.
void CobraCredito(const TabelasVenda& t, const TTable& lan) {
  if (I(lan, "ASS_OPR") == 65535 || S(lan, "BAI_LAN") == "S" || I(lan, "CCF_LAN") <= 0) return;
  if (!t.TbCli) return;
  if (!t.TbCli->Locate("COD_CLI", V(I(lan, "CCF_LAN")))) return;
  if (C(*t.TbCli, "LCM_CLI") <= Currency()) return;
  t.TbCli->Edit();
  t.TbCli->FieldByName("LCU_CLI")->SetAsCurrency(C(*t.TbCli, "LCU_CLI") + C(lan, "VAL_LAN"));
  t.TbCli->Post();
}

// The current receivable of the point of sale copied to the back office (its
// order now `pedido`) with the client's credit, then deleted.
void MoveLancamento(const TabelasVenda& t, int64_t pedido) {
  TTable& lan = *t.TbLanRecPdv;
  core::MostraStatus("Verificando Lançamento " + S(lan, "NUM_LAN"));
  if (S(lan, "D_C_LAN") != "S") {
    core::MostraStatus("Repassando Lançamento " + S(lan, "NUM_LAN"));
    TTable& bo = *t.TbLanRec;
    bo.Append();
    try {
      const int64_t numero = bo.NextNumber("NUM_LAN");
      bo.FieldByName("NUM_LAN")->SetAsInteger(numero);
      CopiaPorNome(lan, bo, "NUM_LAN")();
      bo.FieldByName("PED_LAN")->SetAsInteger(pedido);
      bo.FieldByName("ASS_OPR")->SetAsInteger(0);
      bo.FieldByName("ORL_LAN")->SetAsString("CMP");
      bo.FieldByName("COR_LAN")->SetAsInteger(pedido);
      bo.Post();
    } catch (...) {
      bo.Cancel();
      throw;
    }
    CobraCredito(t, lan);
  }
  lan.Delete();
}

// ---- orders ----

struct Cabecalho {
  int64_t pedido;
  int64_t flag;
};

// Aggregates per ICMS rate of a cancelled coupon, in order of first appearance.
struct TICM {
  Currency aliquota, vic, bic, iic, oic;
};

void MovePedido(const TabelasVenda& t, const Cabecalho& c) {
  TTable& ven = *t.TbVenPdv;
  if (!Trava(ven, "PED_MSA", c.pedido)) return;
  const std::string ped = S(ven, "PED_MSA");
  core::MostraStatus("Verificando Pedido " + ped);
  const int64_t flag = I(ven, "FLG_MSA");
  if (S(ven, "STA_MSA") == kStatusGravacaoPendente) return;
  // An order a till's recall holds waits for its receipt there.
  if (TerminalQueRetem(ven) != kNinguemRetem) return;
  if (flag == 0) {
    // Copied by an earlier version: what is left of it only waits to be deleted.
    Ordem o(*t.TbMspPdv, "PED_MSP");
    while (t.TbMspPdv->FindKey({V(c.pedido)})) t.TbMspPdv->Delete();
    ven.Locate("PED_MSA", V(c.pedido));
    ven.Delete();
    return;
  }
  core::MostraStatus("Repassando Pedido " + ped);
  int64_t numero = c.pedido;
  if (flag == 2) {
    std::string erro;
    numero = ProximoNumeroPedido(*t.TbEmp, t.empresa, &erro);
    if (numero < 0) throw bde::EDatabaseError(erro);
  }
  const int documento = static_cast<int>(I(ven, "NNF_MSA"));
  if (S(ven, "STA_MSA") != "C") {
    TransfereItensPedido(t, static_cast<int>(c.pedido), static_cast<int>(numero), documento);
    ven.Locate("PED_MSA", V(c.pedido));
    TTable& bo = *t.TbVenda;
    bo.Append();
    try {
      CopiaPorNome(ven, bo, "PED_MSA")();
      bo.FieldByName("PED_MSA")->SetAsInteger(numero);
      bo.FieldByName("FLG_MSA")->SetAsInteger(0);
      bo.Post();
    } catch (...) {
      bo.Cancel();
      throw;
    }
  } else {
    TotaisCancelados totais;
    TransfereItensCancelados(t, static_cast<int>(c.pedido), static_cast<int>(numero), documento, totais);
  }
  // The order's receivables follow it, under its back-office number.
  {
    Ordem o(*t.TbLanRecPdv, "PED_LAN");
    while (t.TbLanRecPdv->FindKey({V(c.pedido)})) MoveLancamento(t, numero);
  }
  ven.Locate("PED_MSA", V(c.pedido));
  ven.Delete();
}

void RecusaModoLocal() {
  vcl::MessageDlg(
      "Processo de transferência dos dados do VOZ para o Vuzavudov\r\n\r\n"
      "O VOZ está trabalhando com as tabelas em modo LOCAL.\r\n"
      "Para transferir os dados para o sistema Vuzavudov é necessário\r\n"
      "que esteja trabalhando em modo normal.\r\nProcesso cancelado!",
      vcl::DlgType::Information, vcl::DlgButtons::OK);
}

}  // namespace

void FlagsEstoque(const std::string& bai, const std::string& rsv, int documento, std::string& baiBo,
                  std::string& rsvBo) {
  baiBo = bai;
  rsvBo = rsv;
  if (bai == "S") {
    baiBo = "S", rsvBo = "N";
  } else if (rsv == "S") {
    if (documento > 0)
      baiBo = "S", rsvBo = "N";
    else
      baiBo = "N", rsvBo = "S";
  } else if (rsv == "L") {
    baiBo = "N", rsvBo = "S";
  }
}

void TransfereItensPedido(const TabelasVenda& t, int pedidoPdv, int pedidoRetaguarda, int documento) {
  TTable& msp = *t.TbMspPdv;
  TTable& bo = *t.TbMsp;
  Ordem o(msp, "PED_MSP");
  // The fields, looked up at the first item for all of them.
  struct Campos {
    Campos(TTable& msp, TTable& bo)
        : copia(msp, bo, "NUM_MSP"),
          cod(msp.FieldByName("COD_MSP")),
          pedPdv(msp.FieldByName("PED_MSP")),
          bai(msp.FieldByName("BAI_MSP")),
          rsv(msp.FieldByName("RSV_MSP")),
          num(bo.FieldByName("NUM_MSP")),
          baiBo(bo.FieldByName("BAI_MSP")),
          rsvBo(bo.FieldByName("RSV_MSP")),
          ped(bo.FieldByName("PED_MSP")) {}
    CopiaPorNome copia;
    const bde::TField *cod, *pedPdv, *bai, *rsv;
    bde::TField *num, *baiBo, *rsvBo, *ped;
  };
  std::optional<Campos> c;
  // A deleted row gives its place to the next in the order's index: the
  // order's rows follow one another without a seek each (its header's lock,
  // held to the commit, keeps other transfers off them).
  for (bool ha = msp.FindKey({V(pedidoPdv)}); ha; ha = !msp.Eof() && c->pedPdv->AsInteger() == pedidoPdv) {
    if (!c) c.emplace(msp, bo);
    core::MostraStatus("Repassando Pedido " + std::to_string(pedidoPdv) + " " + "Item " + c->cod->AsString());
    bo.Append();
    try {
      c->num->SetAsInteger(bo.NextNumber("NUM_MSP"));
      c->copia();
      std::string bai, rsv;
      FlagsEstoque(c->bai->AsString(), c->rsv->AsString(), documento, bai, rsv);
      c->baiBo->SetAsString(bai);
      c->rsvBo->SetAsString(rsv);
      c->ped->SetAsInteger(pedidoRetaguarda);
      bo.Post();
    } catch (...) {
      bo.Cancel();
      throw;
    }
    msp.Delete();
  }
}

int TransfereItensCancelados(const TabelasVenda& t, int pedidoPdv, int pedidoRetaguarda, int documento,
                             TotaisCancelados& totais) {
  TTable& ven = *t.TbVenPdv;
  TTable& msp = *t.TbMspPdv;
  std::vector<TICM> lista;
  {
    Ordem o(msp, "PED_MSP");
    if (msp.FindKey({V(pedidoPdv)})) {
      totais = TotaisCancelados();
      for (; !msp.Eof() && I(msp, "PED_MSP") == pedidoPdv; msp.Next()) {
        core::MostraStatus("Repassando Pedido " + std::to_string(pedidoPdv) + " " + "Item " + S(msp, "COD_MSP"));
        // Rates compared to four decimals, the precision of every amount here.
        const Currency aliquota = C(msp, "ICM_MSP");
        TICM* e = nullptr;
        for (auto& x : lista)
          if (x.aliquota == aliquota) e = &x;
        if (!e) e = &lista.emplace_back(TICM{aliquota, {}, {}, {}, {}});
        e->vic += C(msp, "VIC_MSP");
        e->bic += C(msp, "BIC_MSP");
        e->iic += C(msp, "IIC_MSP");
        e->oic += C(msp, "OIC_MSP");
        totais.bip += C(msp, "BIP_MSP");
        totais.vip += C(msp, "VIP_MSP");
        totais.iip += C(msp, "IIP_MSP");
        totais.oip += C(msp, "OIP_MSP");
        totais.bsu += C(msp, "BSU_MSP");
        totais.isu += C(msp, "ISU_MSP");
      }
    }
  }
  // The header first, then its rates.
  ven.Locate("PED_MSA", V(pedidoPdv));
  TTable& can = *t.TbCan;
  can.Append();
  try {
    auto texto = [&](const char* campo, const std::string& v) { can.FieldByName(campo)->SetAsString(v); };
    auto igual = [&](const char* campo, const char* de) {
      can.FieldByName(campo)->SetValue(ven.FieldByName(de)->Value());
    };
    auto soma = [&](const char* campo, Currency v) { can.FieldByName(campo)->SetAsCurrency(v); };
    can.FieldByName("PED_CAN")->SetAsInteger(pedidoRetaguarda);
    can.FieldByName("NF_CAN")->SetAsInteger(documento);
    texto("TIP_CAN", "2");
    igual("DTN_CAN", "DSA_MSA");
    igual("CCF_CAN", "CLI_MSA");
    igual("VAL_CAN", "TOT_MSA");
    const std::string motivo = rtl::Trim(S(ven, "OBS_MSA"));
    texto("MOT_CAN", motivo.empty() ? "CANCELADO VOZ" : motivo);
    igual("DTP_CAN", "DAT_MSA");
    igual("NAT_CAN", "NAT_MSA");
    igual("ENF_CAN", "ENF_MSA");
    igual("SNF_CAN", "SNF_MSA");
    igual("TRA_CAN", "TRA_MSA");
    igual("FRE_CAN", "FRE_MSA");
    igual("MOD_CAN", "MOD_MSA");
    igual("SSN_CAN", "SSN_MSA");
    soma("BIP_CAN", totais.bip);
    soma("VIP_CAN", totais.vip);
    soma("IIP_CAN", totais.iip);
    soma("OIP_CAN", totais.oip);
    igual("VFR_CAN", "VFR_MSA");
    igual("VSE_CAN", "VSE_MSA");
    igual("VOD_CAN", "VOD_MSA");
    igual("VIR_CAN", "VIR_MSA");
    igual("VSO_CAN", "VSO_MSA");
    soma("BSU_CAN", totais.bsu);
    soma("ISU_CAN", totais.isu);
    texto("E_S_CAN", "S");
    can.Post();
  } catch (...) {
    can.Cancel();
    throw;
  }
  TTable& cand = *t.TbCanD;
  for (const TICM& x : lista) {
    cand.Append();
    try {
      cand.FieldByName("PED_CAN")->SetAsInteger(pedidoRetaguarda);
      cand.FieldByName("NNF_CAN")->SetAsInteger(documento);
      cand.FieldByName("TIP_CAN")->SetAsString("2");
      cand.FieldByName("ICM_CAN")->SetAsCurrency(x.aliquota);
      cand.FieldByName("VIC_CAN")->SetAsCurrency(x.vic);
      cand.FieldByName("BIC_CAN")->SetAsCurrency(x.bic);
      cand.FieldByName("IIC_CAN")->SetAsCurrency(x.iic);
      cand.FieldByName("OIC_CAN")->SetAsCurrency(x.oic);
      cand.Post();
    } catch (...) {
      cand.Cancel();
      throw;
    }
  }
  Ordem o(msp, "PED_MSP");
  while (msp.FindKey({V(pedidoPdv)})) msp.Delete();
  return static_cast<int>(lista.size());
}

namespace {

// The lists of what each pass moves, read before anything moves. False, with
// the error shown, when the pass cannot run.
bool ListaPedidos(const TabelasVenda& t, std::vector<Movimento>& out) {
  try {
    VerificaEstrutura(*t.TbVenPdv, *t.TbVenda);
    VerificaEstrutura(*t.TbMspPdv, *t.TbMsp);
    VerificaEstrutura(*t.TbLanRecPdv, *t.TbLanRec);
    Ordem o(*t.TbVenPdv, "PED_MSA");
    t.TbVenPdv->Refresh();
    for (t.TbVenPdv->First(); !t.TbVenPdv->Eof(); t.TbVenPdv->Next())
      if (S(*t.TbVenPdv, "STA_MSA") != kStatusGravacaoPendente)
        out.push_back({Movimento::Pedido, I(*t.TbVenPdv, "PED_MSA"), I(*t.TbVenPdv, "FLG_MSA")});
  } catch (const std::exception& e) {
    core::TrataErro("Não foi possível gravar registro!", e);
    return false;
  }
  return true;
}

// Receivables of an order still here move with it (the orders pass stopped
// before it, or it is being recorded).
bool ListaLancamentos(const TabelasVenda& t, std::vector<Movimento>& out) {
  try {
    VerificaEstrutura(*t.TbLanRecPdv, *t.TbLanRec);
    t.TbVenPdv->Refresh();
    t.TbLanRecPdv->Refresh();
    Ordem o(*t.TbLanRecPdv, "NUM_LAN");
    for (t.TbLanRecPdv->First(); !t.TbLanRecPdv->Eof(); t.TbLanRecPdv->Next())
      if (!t.TbVenPdv->Locate("PED_MSA", V(I(*t.TbLanRecPdv, "PED_LAN"))))
        out.push_back({Movimento::Lancamento, I(*t.TbLanRecPdv, "NUM_LAN")});
  } catch (const std::exception& e) {
    core::TrataErro("Não foi possível gravar registro!", e);
    return false;
  }
  return true;
}

bool ListaCheques(const TabelasVenda& t, std::vector<Movimento>& out) {
  try {
    VerificaEstrutura(*t.TbChqRecPdv, *t.TbChqRec);
    t.TbChqRecPdv->Refresh();
    for (t.TbChqRecPdv->First(); !t.TbChqRecPdv->Eof(); t.TbChqRecPdv->Next())
      out.push_back({Movimento::Cheque, I(*t.TbChqRecPdv, "LAN_CHQ")});
  } catch (const std::exception& e) {
    core::TrataErro("Não foi possível gravar registro!", e);
    return false;
  }
  return true;
}

void MoveCheque(const TabelasVenda& t, int64_t n) {
  TTable& chq = *t.TbChqRecPdv;
  if (!Trava(chq, "LAN_CHQ", n)) return;
  // A cheque of an unfinished recording waits for it (and goes with it when
  // that recording is taken back).
  if (S(chq, "SIT_CHQ") == kStatusGravacaoPendente) return;
  core::MostraStatus("Verificando cheque " + S(chq, "LAN_CHQ"));
  if (S(chq, "SIT_CHQ") != "S") {
    core::MostraStatus("Repassando cheque " + S(chq, "LAN_CHQ"));
    TTable& bo = *t.TbChqRec;
    bo.Append();
    try {
      bo.FieldByName("LAN_CHQ")->SetAsInteger(bo.NextNumber("LAN_CHQ"));
      CopiaPorNome(chq, bo, "LAN_CHQ")();
      bo.Post();
    } catch (...) {
      bo.Cancel();
      throw;
    }
  }
  chq.Delete();
}

void Move(const TabelasVenda& t, const Movimento& m) {
  switch (m.tipo) {
    case Movimento::Pedido:
      MovePedido(t, {m.numero, m.flag});
      break;
    case Movimento::Lancamento:
      if (Trava(*t.TbLanRecPdv, "NUM_LAN", m.numero)) MoveLancamento(t, I(*t.TbLanRecPdv, "PED_LAN"));
      break;
    case Movimento::Cheque:
      MoveCheque(t, m.numero);
      break;
  }
}

// Moves the lists in one run of transactions. A failing order stops the run
// (the receivables and cheques wait with it); a failing receivable stops the
// receivables, and the cheques still move. False when an order failed.
bool Move(const TabelasVenda& t, const std::vector<Movimento>& itens) {
  // A renumbered order takes the company row's allocation lock, which the
  // recording takes before its other tables: it starts a transaction of its own.
  auto quebra = [](const Movimento& m) { return m.tipo == Movimento::Pedido && m.flag == 2; };
  bool ok = true;
  for (size_t de = 0; de < itens.size();) {
    const size_t falhou = EmLotes(
        t, itens, de, [&](const Movimento& m) { Move(t, m); }, quebra);
    if (falhou == kNenhum) break;
    if (itens[falhou].tipo == Movimento::Pedido) ok = false;
    if (itens[falhou].tipo != Movimento::Lancamento) break;
    for (de = falhou; de < itens.size() && itens[de].tipo == Movimento::Lancamento;) ++de;
  }
  core::MostraStatus("");
  return ok;
}

}  // namespace

bool TransferePedidos(const TabelasVenda& t) {
  core::MostraStatus("");
  std::vector<Movimento> itens;
  return ListaPedidos(t, itens) && Move(t, itens);
}

bool TransfereLancamentos(const TabelasVenda& t) {
  core::MostraStatus("");
  std::vector<Movimento> itens;
  return ListaLancamentos(t, itens) && Move(t, itens);
}

bool TransfereCheques(const TabelasVenda& t) {
  core::MostraStatus("");
  std::vector<Movimento> itens;
  return ListaCheques(t, itens) && Move(t, itens);
}

bool VerificaDadosFinanceiros(const core::TWinPdv& w, const TabelasVenda& t) {
  TTable& ven = *t.TbVenPdv;
  TTable& lan = *t.TbLanRecPdv;
  const double dia = std::floor(w.DataPdv);
  Ordem o(ven, "DAT_MSA");
  ven.Refresh();
  lan.Refresh();
  if (!ven.FindKey({Variant(dia)})) return true;
  for (; !ven.Eof() && std::floor(ven.FieldByName("DAT_MSA")->AsDateTime()) == dia; ven.Next()) {
    const std::string sta = S(ven, "STA_MSA");
    if (sta == "C" || sta == kStatusGravacaoPendente) continue;
    if (!lan.Locate("PED_LAN", V(I(ven, "PED_MSA")))) return false;
  }
  return true;
}

bool TransfereRetaguarda(core::TWinPdv& w, const TabelasVenda& t) {
  if (w.GravacaoLocal) {
    RecusaModoLocal();
    return false;
  }
  try {
    if (t.TbVenPdv->Session().InTransaction()) throw std::logic_error("transferência chamada dentro de uma transação");
    const bool dadosOk = w.Modo == core::modoPedido || VerificaDadosFinanceiros(w, t);
    // The three passes in one run, so that what a transfer after a sale
    // carries (its order, its receivables, its cheques) commits at once.
    core::MostraStatus("");
    std::vector<Movimento> itens;
    bool ok = ListaPedidos(t, itens);
    if (ok) {
      ListaLancamentos(t, itens);
      ListaCheques(t, itens);
      ok = Move(t, itens);
    }
    if (ok) {
      if (!dadosOk && core::ParamGerais.Tela_financeiro == "nao")
        vcl::MessageDlg(
            "Existem Pedidos sem dados Financeiros.\r\n"
            "Faça o tratamento destes pedidos posteriormente!",
            vcl::DlgType::Confirmation, vcl::DlgButtons::OK);
    }
    return ok;
  } catch (const std::exception& e) {
    Desfaz(t);
    core::MostraStatus("");
    core::TrataErro("Não foi possível gravar registro!", e);
    return false;
  }
}

bool TransfereRetaguarda(core::TWinPdv& w) {
  if (w.GravacaoLocal) {
    RecusaModoLocal();
    return false;
  }
  // One run of work from the opening of the set to its close: its steps'
  // texts are painted a few times a second, and the line once at its end.
  core::TTrabalhoStatus trabalho;
  bool ok = false;
  try {
    // What opened of a set that failed is closed below as well.
    ok = AbreTabelasRetaguarda() && TransfereRetaguarda(w, TabelasDosModulos());
  } catch (const std::exception& e) {
    core::TrataErro("Não foi possível gravar registro!", e);
    ok = false;
  }
  core::FechaTabelasForm("Vuzavudov");
  return ok;
}

}  // namespace recording
