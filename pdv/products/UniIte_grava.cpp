// Validation and saving of the product form. A save writes all of its rows or
// none: one transaction, with every question asked before it starts.
#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "interfaces/tavro.h"
#include "pdv/core/Unidireito.h"
#include "pdv/core/dados_util.h"
#include "pdv/core/semaforo.h"
#include "pdv/core/sessao.h"
#include "pdv/products/UniIte_interno.h"
#include "pdv/products/numeros.h"
#include "pdv/sale/recording/Arredondamento.h"
#include "platform/bde/errors.h"
#include "platform/bde/query.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/mask_edit.h"

namespace produtos {

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }
std::string Texto(QLineEdit* e) { return e->text().toStdString(); }
bool SoDigitos(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
const char kFiltroSalvo[] = "tip_ite = '1'or tip_ite = '2'";
const char kSemOriginal[] =
    "Atenção. Não foi possível localizar o produto original que estava sendo alterado. Alteração cancelada!";
const char kSemOriginalAposCodigo[] =
    "Atenção. Não foi possível localizar o produto original a ser alterado. Alteração cancelada!";

// Where a save stopped, for its message.
// CodigoEmBarra: the reduced code is another product's bar code.
enum class Etapa { Outra, Codigo, CodigoReduzido, CodigoEmBarra, CodigoBarra, ExcluiFornecedores, ExcluiComposicao };
const char kBarraEmUso[] = "Código já cadastrado!";
struct Esgotado {};
// A row the operator edited was deleted by another station meanwhile.
struct LinhaExcluida {};
struct FalhaEtapa : std::runtime_error {
  FalhaEtapa(Etapa e, const std::string& texto) : std::runtime_error(texto), etapa(e) {}
  Etapa etapa;
};
}  // namespace

// ---- reading and validating ---------------------------------------------------------

bool TForIte::LeValores() {
  // A field still holding the value it showed was not edited: its stored
  // value, maybe with more decimals than shown, is kept. An edited one is
  // saved at the places the form shows.
  const int valor = CasasValor(), quantidade = CasasQuantidade();
  struct {
    QLineEdit* campo;
    rtl::Currency* valor;
    int casas;
  } numeros[] = {{Ed_PesoLiq, &v_->pesoLiq, 3},
                 {Ed_PesoBru, &v_->pesoBru, 3},
                 {Ed_Desc, &v_->desc, 2},
                 {Ed_Com, &v_->com, 2},
                 {Ed_EstMin, &v_->estMin, quantidade},
                 {Ed_EstMax, &v_->estMax, quantidade},
                 {Ed_Custo, &v_->custo, valor},
                 {Ed_Preco[0], &v_->preco[0], valor},
                 {Ed_Preco[1], &v_->preco[1], valor},
                 {Ed_Preco[2], &v_->preco[2], valor},
                 {Ed_Preco[3], &v_->preco[3], valor},
                 {Ed_Preco[4], &v_->preco[4], valor},
                 {Ed_Vlc, &v_->vlc, 3},
                 {Ed_UVC, &v_->uvc, valor}};
  auto editado = [&](const std::string& mostrado, bool conhecido, rtl::Currency agora) {
    rtl::Currency antes;
    return Modo != TModo::Alteracao || !conhecido || !LeNumero(mostrado, antes) || antes != agora;
  };
  auto casas = [](int n) { return std::clamp(n, 0, 4); };
  v_->editados.clear();
  for (auto& n : numeros) {
    if (!LeNumero(Texto(n.campo), *n.valor)) {
      vcl::ShowMessage("Valor inválido!");
      MostraPagina(Ficha);
      Foco(n.campo);
      return false;
    }
    const auto it = v_->exibido.find(n.campo);
    if (editado(it == v_->exibido.end() ? "" : it->second, it != v_->exibido.end(), *n.valor)) {
      v_->editados.insert(n.campo);
      *n.valor = recording::TArredondamento::Arredonda(casas(n.casas), *n.valor);
    }
  }
  quantidades_.assign(Componentes.size(), rtl::Currency());
  v_->quantidadeEditada.assign(Componentes.size(), true);
  for (size_t i = 0; i < Componentes.size(); ++i) {
    if (!LeNumero(Celula(GradeComp, static_cast<int>(i), 2), quantidades_[i])) {
      vcl::ShowMessage("Valor inválido!");
      MostraPagina(Composicao);
      GradeComp->setCurrentCell(static_cast<int>(i), 2);
      Foco(GradeComp);
      return false;
    }
    const TFilho& c = *Componentes[i];
    v_->quantidadeEditada[i] = editado(c.Mostrada, c.Numero != 0, quantidades_[i]);
    if (v_->quantidadeEditada[i]) quantidades_[i] = recording::TArredondamento::Arredonda(2, quantidades_[i]);
  }
  return true;
}

bool TForIte::ValidaFicha() {
  auto falha = [&](const std::string& msg, QWidget* foco) {
    vcl::ShowMessage(msg);
    MostraPagina(Ficha);
    Foco(foco);
    return false;
  };
  const std::string grupo = rtl::Trim(Texto(Ed_Grupo)), sub = rtl::Trim(Texto(Ed_Sub));
  if (grupo.empty()) return falha("Código do grupo inválido!", Ed_Grupo);
  // The characters first: group and subgroup are read as numbers below.
  if (Modo == TModo::Inclusao) {
    if (!SoDigitos(grupo)) return falha("Caractere inválido no grupo!", Ed_Grupo);
    if (!SoDigitos(sub)) return falha("Caractere inválido no subgrupo!", Ed_Sub);
  }
  Grupo = rtl::FormatFloat("000", rtl::StrToIntDef(grupo, 0));
  bde::TTable* gru = t_.TbGru;
  if (!GrupoTemSubgrupo()) return falha("Não há subgrupo neste grupo para cadastrar produtos!", Ed_Grupo);
  if (gru->FindKey({bde::Variant(Grupo + ".0000")}))
    Lb_Grupo->setText(Q(gru->FieldByName("nom_gru")->AsString()));
  else
    falha("Grupo não encontrado!", Ed_Grupo);
  if (sub.empty() || rtl::StrToIntDef(sub, 0) == 0) return falha("Impossível cadastrar produtos sem subgrupo!", Ed_Sub);
  GrupoSubgrupo = Grupo + "." + rtl::FormatFloat("0000", rtl::StrToIntDef(sub, 0));
  if (!gru->FindKey({bde::Variant(GrupoSubgrupo)})) return falha("SubGrupo não encontrado!", Ed_Sub);
  Lb_Sub->setText(Q(gru->FieldByName("nom_gru")->AsString()));
  const std::string codigo = rtl::Trim(Texto(Ed_Codigo));
  if (codigo.empty()) return falha("Código inválido!", Ed_Codigo);
  if (Modo == TModo::Inclusao) {
    std::string outro;
    if (ProdutoPorCodigo("cdr_ite", codigo, outro)) return falha("Código reduzido já cadastrado!", Ed_Codigo);
  }
  // Whichever way the field was left: item entry sells one product a code.
  if (ReduzidoEmBarraDeOutro()) return falha(kBarraEmUso, Ed_Codigo);
  if (BarraDeOutro()) return falha(kBarraEmUso, Ed_Barra);
  if (rtl::Trim(Texto(Ed_Nome)).empty()) return falha("Nome do produto é obrigatório!", Ed_Nome);
  if (v_->estMax < v_->estMin) return falha("Estoque máximo não pode ser menor do que mínimo!", Ed_EstMax);
  const std::string validade = Ed_Validade->Text();
  if (validade != "  /  /    " && !rtl::Trim(validade).empty()) {
    if (!tavro::TestaData(validade)) return falha(kDataInvalida, Ed_Validade);
  } else {
    Ed_Validade->SetEditMask("");
    Ed_Validade->SetText("");
  }
  return true;
}

bool TForIte::ValidaComposicao() {
  if (TipoProduto != "2") return true;
  if (!rtl::Trim(Celula(GradeComp, 0, 0)).empty() && !rtl::Trim(Celula(GradeComp, 0, 2)).empty()) return true;
  vcl::ShowMessage("Não foi informado nenhum produto na composição!");
  MostraPagina(Composicao);
  return false;
}

// ---- writing ------------------------------------------------------------------------

void TForIte::EscreveProduto(bde::TTable& ite) {
  // An altered product keeps the texts and codes the operator left alone:
  // another station may have changed them since they were shown.
  const bool altera = Modo == TModo::Alteracao;
  auto s = [&](const char* campo, const std::string& v) { ite.FieldByName(campo)->SetAsString(v); };
  auto t = [&](const char* campo, QLineEdit* e) {
    if (!altera || v_->Mudou(e)) s(campo, Texto(e));
  };
  auto n = [&](const char* campo, QLineEdit* e, rtl::Currency v) {
    if (v_->editados.count(e)) ite.FieldByName(campo)->SetAsFloat(v.ToDouble());
  };
  t("cdr_ite", Ed_Codigo);
  t("cdb_ite", Ed_Barra);
  t("nom_ite", Ed_Nome);
  t("apl_ite", Ed_Aplic);
  t("mar_ite", Ed_Marca);
  t("mod_ite", Ed_Modelo);
  t("cor_ite", Ed_Cor);
  t("uni_ite", Ed_Unidade);
  n("bru_ite", Ed_PesoBru, v_->pesoBru);
  n("liq_ite", Ed_PesoLiq, v_->pesoLiq);
  n("cus_ite", Ed_Custo, v_->custo);
  auto codigo = [&](const char* campo, int valor, int exibido) {
    if (!altera || valor != exibido) ite.FieldByName(campo)->SetAsInteger(valor);
  };
  codigo("cla_ite", CodigoClassificacao, v_->claExibida);
  t("cve_ite", Ed_Vert);
  t("cho_ite", Ed_Horiz);
  // The box shows only whether the product is a kit: an altered service
  // ("3") keeps its kind unless the box was changed.
  if (Modo != TModo::Alteracao || Cb_Kit->isChecked() != v_->eraKit) s("tip_ite", TipoProduto);
  codigo("mte_ite", CodigoModeloNF, v_->mteExibido);
  codigo("mtc_ite", CodigoModeloCupom, v_->mtcExibido);
  t("ncm_ite", Ed_NCM);
  const std::string longa = MDescrLonga->toPlainText().toStdString();
  // The memo breaks its lines with LF alone; the stored rows with CR LF.
  if (Modo != TModo::Alteracao || longa != v_->longaExibida)
    s("dlo_ite", rtl::StringReplace(rtl::StringReplace(longa, "\r\n", "\n"), "\n", "\r\n"));
  t("lot_ite", Ed_Lote);
  // Read-only CFOPs (flag 45 off) keep what the row holds.
  if (!altera || Flag(45)) {
    auto cfop = [&](const char* campo, vcl::TMaskEdit* e, const std::string& exibido) {
      const std::string valor = ValorCfop(e->Text());
      if (!altera || valor != exibido) s(campo, valor);
    };
    cfop("nat_ite", Ed_Cfop, v_->cfopExibido);
    cfop("naf_ite", Ed_CfopNFCe, v_->cfopNFCeExibido);
  }
  n("vlc_ite", Ed_Vlc, v_->vlc);
  n("uvc_ite", Ed_UVC, v_->uvc);
  if (!altera || v_->Mudou(Ed_Validade)) {
    const std::string validade = Ed_Validade->Text();
    rtl::TDateTime data = 0;
    if (rtl::Trim(validade).empty() || validade == "  /  /    " || !rtl::TryStrToDate(validade, data))
      ite.FieldByName("vde_ite")->Clear();
    else
      ite.FieldByName("vde_ite")->SetAsDateTime(data);
  }
  ite.FieldByName("ass_opr")->SetAsInteger(0);
}

void TForIte::EscreveEstoque(const std::string& codigo, bool novo) {
  bde::TTable& sit = *t_.TbSit;
  // A new row takes every value; an existing one only the edited ones.
  auto edita = [&](QLineEdit* e) { return novo || v_->editados.count(e) > 0; };
  auto n = [&](const char* campo, QLineEdit* e, rtl::Currency v) {
    if (edita(e)) sit.FieldByName(campo)->SetAsFloat(v.ToDouble());
  };
  if (novo) {
    sit.Append();
    sit.FieldByName("ite_sit")->SetAsString(codigo);
    for (const char* campo : {"sfi_sit", "sre_sit", "spe_sit"}) sit.FieldByName(campo)->SetAsFloat(0);
  } else {
    bool algum = false;
    for (QLineEdit* e :
         {Ed_EstMax, Ed_EstMin, Ed_Preco[0], Ed_Preco[1], Ed_Preco[2], Ed_Preco[3], Ed_Preco[4], Ed_Desc, Ed_Com})
      algum = algum || edita(e);
    if (!algum) return;
    sit.Edit();
  }
  n("max_sit", Ed_EstMax, v_->estMax);
  n("min_sit", Ed_EstMin, v_->estMin);
  for (int i = 0; i < 5; ++i) n(("vl" + std::to_string(i + 1) + "_sit").c_str(), Ed_Preco[i], v_->preco[i]);
  n("des_sit", Ed_Desc, v_->desc);
  n("com_sit", Ed_Com, v_->com);
  sit.Post();
}

// The rows typed here; a row loaded from the table is kept where it is.
void TForIte::GravaFornecedores(const std::string& codigo) {
  bde::TTable& rif = *t_.TbRif;
  for (size_t i = 0; i < Fornecedores.size(); ++i) {
    const TFor& f = *Fornecedores[i];
    if (f.Excluir || f.Numero != 0) continue;
    rif.Append();
    rif.FieldByName("num_rif")->SetAsInteger(rif.NextNumber("num_rif"));
    rif.FieldByName("ite_rif")->SetAsString(codigo);
    rif.FieldByName("for_rif")->SetAsInteger(f.Codigo);
    rif.FieldByName("cus_rif")->SetAsCurrency(f.Custo);
    // A supplier typed here is dated 0, as stored files have it.
    if (!f.SemData) rif.FieldByName("dat_rif")->SetAsDateTime(f.Data);
    rif.FieldByName("cif_rif")->SetAsString(Celula(GradeFor, static_cast<int>(i), 2));
    rif.FieldByName("dif_rif")->SetAsString(Celula(GradeFor, static_cast<int>(i), 3));
    rif.Post();
  }
}

// The rows typed here; a row loaded from the table is kept where it is.
void TForIte::GravaComposicao(const std::string& codigo) {
  bde::TTable& cit = *t_.TbCit;
  for (size_t i = 0; i < Componentes.size(); ++i) {
    if (Componentes[i]->Excluir || Componentes[i]->Numero != 0) continue;
    cit.Append();
    cit.FieldByName("num_cit")->SetAsInteger(cit.NextNumber("num_cit"));
    cit.FieldByName("cip_cit")->SetAsString(codigo);
    cit.FieldByName("cif_cit")->SetAsString(Componentes[i]->Codigo);
    cit.FieldByName("qtd_cit")->SetAsCurrency(i < quantidades_.size() ? quantidades_[i] : rtl::Currency());
    cit.Post();
  }
}

// The kit rows of an altered product, changed in place: a row keeps its
// number and every field the form does not show (tip_cit marks an input).
// A product that was not a kit and is not one now keeps its rows untouched
// (the form never showed them); a kit made simple loses its component rows
// and keeps its inputs.
void TForIte::AtualizaComposicao(const std::string& codigo) {
  const bool kit = Cb_Kit->isChecked();
  if (!kit && !v_->eraKit) return;
  bde::TTable& cit = *t_.TbCit;
  try {
    cit.Refresh();
    for (size_t i = 0; i < Componentes.size(); ++i) {
      const TFilho& c = *Componentes[i];
      if (c.Numero == 0) continue;
      const bool quantidade = i < v_->quantidadeEditada.size() && v_->quantidadeEditada[i];
      // Gone or moved since it was shown: left so, unless the operator
      // edited it, which the save must not drop unsaid.
      if (!cit.Locate("num_cit", bde::Variant(int64_t{c.Numero})) ||
          rtl::UpperCase(cit.FieldByName("cip_cit")->AsString()) != codigo) {
        if (kit && !c.Excluir && (c.Codigo != c.CodigoLido || quantidade)) throw LinhaExcluida{};
        continue;
      }
      const bde::TField* tipo = cit.FindField("tip_cit");
      const bool insumo = tipo && rtl::Trim(tipo->AsString()) == "S";
      if (c.Excluir || (!kit && !insumo)) {
        cit.Delete();
        continue;
      }
      if (!kit) continue;
      // Only a component chosen here replaces the stored one: another
      // station may have changed it since it was shown.
      const bool outro = c.Codigo != c.CodigoLido;
      if (!outro && !quantidade) continue;
      cit.Edit();
      if (outro) cit.FieldByName("cif_cit")->SetAsString(c.Codigo);
      if (quantidade) cit.FieldByName("qtd_cit")->SetAsCurrency(quantidades_[i]);
      cit.Post();
    }
  } catch (const std::exception& e) {
    throw FalhaEtapa(Etapa::ExcluiComposicao, e.what());
  }
  if (kit) GravaComposicao(codigo);
}

// The supplier rows of an altered product, changed in place: a row keeps its
// number and whatever the operator did not edit, and a row another station
// linked to the product since it was shown stays.
void TForIte::AtualizaFornecedores(const std::string& codigo) {
  bde::TTable& rif = *t_.TbRif;
  try {
    rif.SetIndexFieldNames("num_rif");
    rif.Refresh();
    for (size_t i = 0; i < Fornecedores.size(); ++i) {
      const TFor& f = *Fornecedores[i];
      if (f.Numero == 0) continue;
      const std::string cif = Celula(GradeFor, static_cast<int>(i), 2), dif = Celula(GradeFor, static_cast<int>(i), 3);
      const bool outro = f.Codigo != f.CodigoLido;
      const bool editada = !f.Excluir && (outro || cif != f.CifLido || dif != f.DifLido);
      // Gone or moved since it was shown: left so, unless the operator
      // edited it, which the save must not drop unsaid.
      if (!rif.Locate("num_rif", bde::Variant(int64_t{f.Numero})) || rif.FieldByName("ite_rif")->AsString() != codigo) {
        if (editada) throw LinhaExcluida{};
        continue;
      }
      if (f.Excluir) {
        rif.Delete();
        continue;
      }
      if (!editada) continue;
      rif.Edit();
      if (outro) {
        // Another supplier on the row: its cost and date start over.
        rif.FieldByName("for_rif")->SetAsInteger(f.Codigo);
        rif.FieldByName("cus_rif")->SetAsCurrency(f.Custo);
        if (f.SemData)
          rif.FieldByName("dat_rif")->Clear();
        else
          rif.FieldByName("dat_rif")->SetAsDateTime(f.Data);
      }
      if (cif != f.CifLido) rif.FieldByName("cif_rif")->SetAsString(cif);
      if (dif != f.DifLido) rif.FieldByName("dif_rif")->SetAsString(dif);
      rif.Post();
    }
  } catch (const std::exception& e) {
    throw FalhaEtapa(Etapa::ExcluiFornecedores, e.what());
  }
  GravaFornecedores(codigo);
}

namespace {
// Rolls back whatever the save wrote and drops the tables' pending edits.
void Desfaz(bde::TSession& sessao, std::initializer_list<bde::TTable*> tabelas) {
  for (bde::TTable* t : tabelas)
    if (t && t->Active() && t->State() != bde::TDataSetState::dsBrowse) {
      try {
        t->Cancel();
      } catch (...) {
      }
    }
  try {
    if (sessao.InTransaction()) sessao.Rollback();
  } catch (...) {
  }
}

void MensagemDaFalha(Etapa etapa, const std::exception& e) {
  switch (etapa) {
    case Etapa::ExcluiFornecedores:
      vcl::MessageDlg("Erro na manutenção dos fornecedores para o produto!", vcl::DlgType::Error, vcl::DlgButtons::OK);
      return;
    case Etapa::ExcluiComposicao:
      vcl::MessageDlg("Erro na manutenção da composição do kit!", vcl::DlgType::Error, vcl::DlgButtons::OK);
      return;
    default:
      tavro::TrataErro("Não foi possível gravar o produto!", e);
  }
}
}  // namespace

bool TForIte::GravaInclusao() {
  bde::TTable* ite = t_.TbIte;
  if (!core::TravaTabelas({"TbIte"})) return false;
  // Released before any message: no lock waits on the operator.
  struct Destrava {
    bool preso = true;
    void solta() {
      if (preso) core::DestravaTabelas({"TbIte"});
      preso = false;
    }
    ~Destrava() { solta(); }
  } destrava;
  bde::TTable& p = v_->consulta;
  bde::TSession& sessao = p.Session();
  std::string codigo;
  bde::TQuery q;
  try {
    sessao.StartTransaction();
    // Two stations never generate one code: the allocation lock is held
    // until the transaction ends, whatever TRAVAMENTO says.
    p.LockAllocation();
    p.SetFiltered(false);
    // The reduced code again, under the lock: another station may have
    // included it since the form checked it.
    std::string outro;
    if (ProdutoPorCodigo("cdr_ite", rtl::Trim(Texto(Ed_Codigo)), outro)) throw FalhaEtapa(Etapa::CodigoReduzido, "");
    if (ReduzidoEmBarraDeOutro()) throw FalhaEtapa(Etapa::CodigoEmBarra, "");
    if (BarraDeOutro()) throw FalhaEtapa(Etapa::CodigoBarra, "");
    p.SetIndexFieldNames("");
    p.Refresh();
    int sequencia = 0;
    if (p.FindKey({bde::Variant(GrupoSubgrupo + "00001")})) {
      q.Name = "QCodigo";
      q.DatabaseName = p.DatabaseName;
      q.SQL.Add("select max(cdi_ite) as ultimo from tbite");
      q.SQL.Add("where Substring( cdi_ite from 1 for 8) = :prefixo");
      q.ParamByName("prefixo")->SetAsString(GrupoSubgrupo);
      try {
        q.Open();
      } catch (const std::exception& e) {
        throw FalhaEtapa(Etapa::Codigo, e.what());
      }
      sequencia = rtl::StrToIntDef(rtl::Copy(q.FieldByName("ultimo")->AsString(), 9, 5), 0);
      q.Close();
    }
    // A stock row already under a free code is left from a product deleted
    // elsewhere (the back office shares the tables): its balances are not the
    // new product's, so it stays as it is and the next code is taken.
    bde::TTable& sit = *t_.TbSit;
    sit.SetIndexFieldNames("ite_sit");
    sit.Refresh();
    do {
      if (sequencia >= 99999) throw Esgotado{};
      codigo = GrupoSubgrupo + rtl::FormatFloat("00000", ++sequencia);
    } while (sit.FindKey({bde::Variant(codigo)}));
    p.Append();
    p.FieldByName("cdi_ite")->SetAsString(codigo);
    EscreveProduto(p);
    p.Post();
    EscreveEstoque(codigo, true);
    if (!Fornecedores.empty()) GravaFornecedores(codigo);
    if (Cb_Kit->isChecked() && !Componentes.empty()) GravaComposicao(codigo);
    sessao.Commit();
  } catch (const Esgotado&) {
    Desfaz(sessao, {&p, t_.TbSit, t_.TbRif, t_.TbCit});
    destrava.solta();
    vcl::ShowMessage("Não há mais códigos disponíveis neste subgrupo!");
    return false;
  } catch (const FalhaEtapa& e) {
    Desfaz(sessao, {&p, t_.TbSit, t_.TbRif, t_.TbCit});
    destrava.solta();
    if (e.etapa == Etapa::CodigoReduzido || e.etapa == Etapa::CodigoEmBarra || e.etapa == Etapa::CodigoBarra) {
      const bool reduzido = e.etapa == Etapa::CodigoReduzido;
      vcl::ShowMessage(reduzido ? "Código reduzido já cadastrado!" : kBarraEmUso);
      MostraPagina(Ficha);
      Foco(e.etapa == Etapa::CodigoBarra ? Ed_Barra : Ed_Codigo);
    } else if (e.etapa == Etapa::Codigo) {
      vcl::ShowMessage("Erro ao buscar último item cadastrado!");
      core::GravaErroSQL(q, "ForIte");
    } else {
      MensagemDaFalha(e.etapa, e);
    }
    return false;
  } catch (const std::exception& e) {
    Desfaz(sessao, {&p, t_.TbSit, t_.TbRif, t_.TbCit});
    destrava.solta();
    MensagemDaFalha(Etapa::Outra, e);
    return false;
  }
  destrava.solta();
  if (ite && ite->Active()) {
    ite->Refresh();
    ite->SetFilter(kFiltroSalvo);
    ite->SetFiltered(true);
  }
  LimpaCampos(false);
  MostraPagina(Ficha);
  Foco(Ed_Codigo);
  return true;
}

bool TForIte::GravaAlteracao() {
  bde::TTable& p = v_->consulta;
  // The product as stored now; when it is gone, `texto` and the alteration ends.
  auto reencontra = [&](const char* texto) {
    p.SetIndexFieldNames("");
    p.Refresh();
    if (p.FindKey({bde::Variant(CodigoInterno)})) return true;
    vcl::ShowMessage(texto);
    BtIte7Click();
    return false;
  };
  p.SetFiltered(false);
  if (!reencontra(kSemOriginal)) return false;
  // Shown with no transaction open.
  auto emUso = [&](Etapa etapa) {
    const bool reduzido = etapa == Etapa::CodigoReduzido;
    vcl::ShowMessage(reduzido ? "Código reduzido já cadastrado!" : kBarraEmUso);
    MostraPagina(Ficha);
    Foco(etapa == Etapa::CodigoBarra ? Ed_Barra : Ed_Codigo);
    reencontra(kSemOriginalAposCodigo);
    return false;
  };
  // A reduced code left alone is not written, so not checked either.
  const std::string codigo = rtl::Trim(Texto(Ed_Codigo));
  const bool novoCodigo = v_->Mudou(Ed_Codigo);
  if (novoCodigo && codigo != rtl::Trim(p.FieldByName("cdr_ite")->AsString())) {
    std::string outro;
    if (ProdutoPorCodigo("cdr_ite", codigo, outro)) return emUso(Etapa::CodigoReduzido);
    if (!reencontra(kSemOriginal)) return false;
  }
  bde::TSession& sessao = p.Session();
  int dono = 0;
  bool excluida = false;
  try {
    sessao.StartTransaction();
    try {
      p.Edit();  // re-reads the row under its record lock
    } catch (const std::exception&) {
      // Another station edits the row now: the save ends, nothing written.
      Desfaz(sessao, {&p});
      return false;
    }
    dono = static_cast<int>(p.FieldByName("ass_opr")->AsInteger());
    if (dono != core::OperadorLogado.Codigo) {
      Desfaz(sessao, {&p});
    } else {
      // The reduced code and the bar code again, under the table's
      // allocation lock as an include holds it, to the commit: a station
      // that saved either since the checks above is seen, and one saving now
      // waits and then sees this one. On a cursor of its own: this one holds
      // the row being edited.
      const bool novoReduzido = novoCodigo && codigo != rtl::Trim(p.FieldByName("cdr_ite")->AsString());
      const bool novaBarra = v_->Mudou(Ed_Barra);
      if (novoCodigo || novaBarra) {
        p.LockAllocation();
        bde::TTable outra(&sessao);
        outra.DatabaseName = p.DatabaseName;
        outra.TableName = p.TableName;
        outra.Open();
        std::string outro;
        if (novoReduzido && ProdutoPorCodigo("cdr_ite", codigo, outro, &outra))
          throw FalhaEtapa(Etapa::CodigoReduzido, "");
        if (ReduzidoEmBarraDeOutro(&outra)) throw FalhaEtapa(Etapa::CodigoEmBarra, "");
        if (BarraDeOutro(&outra)) throw FalhaEtapa(Etapa::CodigoBarra, "");
      }
      // A cost history row only for a cost the operator changed.
      const rtl::Currency antigo = rtl::Currency::FromDouble(p.FieldByName("cus_ite")->AsFloat());
      if (v_->editados.count(Ed_Custo) && antigo != v_->custo) {
        bde::TTable& cus = *t_.TbCustos;
        cus.Append();
        cus.Fields(0)->SetAsString(CodigoInterno);
        cus.Fields(1)->SetAsDateTime(rtl::Date());
        cus.Fields(2)->SetAsDateTime(rtl::Now());
        cus.Fields(3)->SetAsFloat(antigo.ToDouble());
        cus.Post();
      }
      EscreveProduto(p);
      // Looked for afresh with the stock table held until the commit: another
      // station may have made the row since this handle last looked, or make
      // it now, and it is edited then, never made twice.
      bde::TTable& sit = *t_.TbSit;
      sit.LockAllocation();
      sit.SetIndexFieldNames("ite_sit");
      sit.Refresh();
      EscreveEstoque(CodigoInterno, !sit.FindKey({bde::Variant(CodigoInterno)}));
      AtualizaFornecedores(CodigoInterno);
      AtualizaComposicao(CodigoInterno);
      p.Post();
      sessao.Commit();
    }
  } catch (const LinhaExcluida&) {
    Desfaz(sessao, {&p, t_.TbSit, t_.TbRif, t_.TbCit, t_.TbCustos});
    excluida = true;
  } catch (const FalhaEtapa& e) {
    Desfaz(sessao, {&p, t_.TbSit, t_.TbRif, t_.TbCit, t_.TbCustos});
    if (e.etapa == Etapa::CodigoReduzido || e.etapa == Etapa::CodigoEmBarra || e.etapa == Etapa::CodigoBarra)
      return emUso(e.etapa);
    MensagemDaFalha(e.etapa, e);
    return false;
  } catch (const std::exception& e) {
    Desfaz(sessao, {&p, t_.TbSit, t_.TbRif, t_.TbCit, t_.TbCustos});
    MensagemDaFalha(Etapa::Outra, e);
    return false;
  }
  if (excluida || dono != core::OperadorLogado.Codigo) {
    // The row is no longer signed by this operator: someone took it over
    // (and maybe saved it); or a row of it was deleted elsewhere. Asked
    // with no transaction open.
    if (core::PerguntaRegistroModificado(excluida ? 0 : dono) == 1) {
      p.Refresh();
      if (!p.FindKey({bde::Variant(CodigoInterno)}) ||
          !(core::LimpaAssinatura(p) && core::AssinaRegistro(p) == core::TAssinatura::Assinado)) {
        vcl::ShowMessage("Não foi possível iniciar a alteração do produto!");
        BtIte7Click();
        return false;
      }
      if (t_.TbIte) t_.TbIte->Refresh();
      // On the Ficha page first: only there does showing fill its fields.
      MostraPagina(Ficha);
      MostraProduto();
      Foco(Ed_Codigo);
    } else {
      BtIte7Click();
    }
    return false;
  }
  if (t_.TbIte && t_.TbIte->Active()) {
    t_.TbIte->Refresh();
    t_.TbIte->SetFilter(kFiltroSalvo);
    t_.TbIte->SetFiltered(true);
  }
  BtIte7Click();
  return true;
}

void TForIte::GravaProduto() {
  if (Modo == TModo::Consulta) return;
  TipoProduto = Cb_Kit->isChecked() ? "2" : "1";
  if (!LeValores()) return;
  if (v_->desc > rtl::Currency::FromInt(100)) {
    Ed_Desc->setText("100");
    v_->desc = rtl::Currency::FromInt(100);
    v_->editados.insert(Ed_Desc);
  }
  if (!ValidaFicha() || !ValidaComposicao()) return;
  if (Modo == TModo::Inclusao)
    GravaInclusao();
  else
    GravaAlteracao();
}

}  // namespace produtos
