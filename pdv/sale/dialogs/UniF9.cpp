/*
 * Runs the opening and closing of the till as a dialog over the shared core::TWinPdv. The first
 * show may start the fiscal printer, and it fills date, time, operator and serial. The mode in
 * Grupo_Modo always follows w_.CaixaAberto. OK checks the date and time, then calls Fechamento or
 * Abertura. Each of these authenticates the typed operator, gathers the printer figures and writes
 * the row through recording::GravaCaixa; only then does it call Termina, which updates w_, VOZ.INI
 * and the authorization record and accepts. Any other way out marks w_.CodigoDialogo as cancelled.
 */
#include "pdv/sale/dialogs/UniF9.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "pdv/core/ganchos.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/campos_autorizacao.h"
#include "pdv/sale/recording/transferencia.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/maiusculas.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/key_router.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/radio_group_tavro.h"

namespace venda {

// A w_.DataPdv equal to rtl::kNoDate is written as an empty value. Any std::exception is reported
// through core::TrataErro and not rethrown, so the caller carries on with the in-memory state
// already changed.
void GravaChavesCaixa(const core::TWinPdv& w) {
  const std::string arquivo = core::ArquivoVozIni();
  if (!rtl::FileExists(arquivo)) return;
  try {
    ini::TIniFile(arquivo).WriteStrings(
        {{"gerais", "data_pdv", w.DataPdv == rtl::kNoDate ? std::string() : rtl::DateToStr(w.DataPdv)},
         {"gerais", "modo_caixa", w.CaixaAberto ? "aberto" : "fechado"},
         {"gerais", "numero_caixa", std::to_string(w.NumeroCaixa)}});
  } catch (const std::exception& e) {
    core::TrataErro("Não foi possível gravar o VOZ.INI", e);
  }
}

namespace {

// The first two serve as the window title and as the text passed to RegistraAutorizacao; the last
// two start Resultado().
const char* const kAbertura = "Abertura de Caixa";
const char* const kFechamento = "Fechamento de Caixa";
const char* const kCaixaAberto = "Caixa aberto";
const char* const kCaixaFechado = "Caixa fechado";

std::string Texto(const QLineEdit* e) { return e->text().toStdString(); }

}  // namespace

TForF9::TForF9(core::TWinPdv& w, QWidget* parent) : QDialog(parent), w_(w) {
  setObjectName("ForF9");
  setWindowTitle("Abertura / Fechamento de Caixa");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  Grupo_Modo = new vcl::TRadioGroupTavro(this);
  Grupo_Modo->setObjectName("Grupo_Modo");
  Grupo_Modo->setTitle("Operação");
  // Item 0 is opening and item 1 is closing; btOkClick reads the index.
  Grupo_Modo->SetItems({kAbertura, kFechamento});
  Grupo_Modo->SetColumns(2);
  const CamposAutorizacao c = CriaCamposAutorizacao(this, "!99/99/0000;1;_", "!90:00:00;1;_");
  Ed_Data = c.Ed_Data;
  Ed_Hora = c.Ed_Hora;
  Ed_Operador = c.Ed_Operador;
  Ed_Senha = c.Ed_Senha;
  Ed_Numero = new QLineEdit(this);
  Ed_Numero->setObjectName("Ed_Numero");
  Ed_Numero->setMaxLength(20);
  Maiusculas(Ed_Numero);
  btOk = new QPushButton("Ok", this);
  btOk->setObjectName("btOk");
  btDados = new QPushButton("Nova Seleção ", this);
  btDados->setObjectName("btDados");
  btCancelar = new QPushButton("Cancelar", this);
  btCancelar->setObjectName("btCancelar");
  for (QPushButton* b : {btOk, btDados, btCancelar}) b->setAutoDefault(false);

  QFormLayout* campos = c.Layout;
  campos->addRow("Número do Equipamento:", Ed_Numero);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(btOk);
  botoes->addWidget(btDados);
  botoes->addWidget(btCancelar);
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(Grupo_Modo);
  raiz->addLayout(campos);
  raiz->addLayout(botoes);
  setTabOrder(Grupo_Modo->Botao(0), Grupo_Modo->Botao(1));
  QWidget* ordem[] = {
      Grupo_Modo->Botao(1), Ed_Data, Ed_Hora, Ed_Operador, Ed_Senha, Ed_Numero, btOk, btDados, btCancelar};
  for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);

  // A click only re-selects the item that matches w_.CaixaAberto, so the operator cannot switch
  // the mode.
  Grupo_Modo->OnClick = [this] { Grupo_ModoClick(); };
  connect(btOk, &QPushButton::clicked, this, &TForF9::btOkClick);
  connect(btDados, &QPushButton::clicked, this, &TForF9::btDadosClick);
  connect(btCancelar, &QPushButton::clicked, this, &TForF9::btCancelarClick);

  teclas_ = new vcl::KeyRouter(this);
  teclas_->Cancela([this] { btCancelarClick(); });
  // Return on the date moves on only with a valid date; otherwise the message is shown and focus
  // stays.
  teclas_->Caso("ED_DATA", Qt::Key_Return, [this] {
    if (!DataValida()) {
      vcl::ShowMessage("Data informada está inválida");
      Ed_Data->setFocus();
    } else {
      teclas_->Proximo();
    }
    return true;
  });
}

TForF9::~TForF9() = default;

void TForF9::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!ativado_) {
    ativado_ = true;
    FormActivate();
  }
}

void TForF9::FormActivate() {
  // The printer is loaded only with the till closed and usar_ecf equal to "sim" in any case.
  // CarregaECF is called only then, and AtivaECF only when it is set and CarregaECF returned true.
  if (!w_.CaixaAberto && rtl::AnsiLowerCase(core::ParamGerais.usar_ecf) == "sim" && core::Ganchos.CarregaECF &&
      core::Ganchos.CarregaECF() && AtivaECF)
    AtivaECF();
  setWindowTitle(w_.CaixaAberto ? kFechamento : kAbertura);
  Grupo_ModoClick();
  // A forced closing proposes the VOZ day at 23:59:00 instead of the clock's date and time.
  if (w_.CodigoDialogo == core::dlgFechamentoForcado) {
    Ed_Data->SetText(rtl::FormatDateTime("dd/mm/yyyy", w_.DataPdv));
    Ed_Hora->SetText("23:59:00");
  } else {
    const rtl::TDateTime agora = rtl::Now();
    Ed_Data->SetText(rtl::FormatDateTime("dd/mm/yyyy", agora));
    Ed_Hora->SetText(rtl::FormatDateTime("hh:nn:ss", agora));
  }
  Ed_Operador->setText(QString::fromStdString(core::OperadorLogado.Nome));
  Ed_Senha->clear();
  Ed_Numero->setText(QString::fromStdString(w_.Ecf.NumeroSerie));
  // With the printer in use, the serial comes from it and cannot be edited; otherwise Abertura
  // keeps what is typed.
  Ed_Numero->setReadOnly(w_.Ecf.EmUso);
  for (QPushButton* b : {btOk, btDados, btCancelar}) b->setEnabled(true);
  Ed_Data->setFocus();
}

void TForF9::Grupo_ModoClick() { Grupo_Modo->SetItemIndex(w_.CaixaAberto ? 1 : 0); }

void TForF9::btDadosClick() {
  for (QPushButton* b : {btOk, btDados, btCancelar}) b->setEnabled(true);
  Grupo_ModoClick();
  Ed_Data->setFocus();
  Ed_Data->selectAll();
}

void TForF9::btCancelarClick() {
  w_.CodigoDialogo = core::dlgCancelado;
  // The base class is named explicitly because reject() is overridden to call this method, so
  // calling reject() here would recurse.
  QDialog::reject();
}

void TForF9::reject() { btCancelarClick(); }

void TForF9::closeEvent(QCloseEvent* e) {
  // Closed any other way than by a finished operation: cancelled.
  if (!concluido_) w_.CodigoDialogo = core::dlgCancelado;
  QDialog::closeEvent(e);
}

bool TForF9::DataValida() const {
  if (!Ed_Data->Completo()) return false;
  const rtl::TDateTime data = core::TextoParaData(Ed_Data->Text());
  // -1 marks text that TextoParaData could not read.
  if (data == -1) return false;
  // The clock's day, as the dialog proposes it: a session started before
  // midnight still closes and opens the till on the day it is.
  const rtl::TDateTime hoje = std::floor(rtl::Date());
  // Example: a w_.DataPdv on day 45000 at 22:00 and a clock on day 45001 accept 45000 and 45001
  // and refuse 44999 and 45002. With no VOZ day (zero or less), only today passes.
  const rtl::TDateTime inicio = w_.DataPdv > 0 ? std::floor(w_.DataPdv) : hoje;
  return data >= inicio && data <= hoje;
}

bool TForF9::HoraValida() const {
  rtl::TDateTime hora;
  // The time needs a filled mask, must parse, and must fall within one day: 0 included, 1
  // excluded.
  return Ed_Hora->Completo() && rtl::TryStrToTime(rtl::Trim(Ed_Hora->Text()), hora) && hora >= 0 && hora < 1;
}

void TForF9::btOkClick() {
  if (!DataValida()) {
    vcl::ShowMessage("Data informada está inválida");
    Ed_Data->setFocus();
    return;
  }
  if (!HoraValida()) {
    vcl::ShowMessage("Hora informada está inválida");
    Ed_Hora->setFocus();
    return;
  }
  if (Grupo_Modo->ItemIndex() == 1)
    Fechamento();
  else
    Abertura();
}

bool TForF9::Autentica(int64_t& codigo) {
  if (!ConfereOperador(Ed_Operador, Ed_Senha)) {
    Ed_Senha->setFocus();
    return false;
  }
  // The code is read from the TbOpr row that is current after ConfereOperador succeeds, and is
  // returned through codigo.
  codigo = GanchosVenda.TabelasDoCaixa().TbOpr->FieldByName("cod_opr")->AsInteger();
  return true;
}

// w_ is updated first so that GravaChavesCaixa writes the new till flag and period. concluido_ is
// set before accept so that Concluido() reports true and closeEvent leaves the code alone.
void TForF9::Termina(int periodo, const std::string& oque, bool aberto) {
  w_.CaixaAberto = aberto ? 1 : 0;
  w_.NumeroCaixa = periodo;
  if (GanchosVenda.AposLinhaFechamento && !aberto) GanchosVenda.AposLinhaFechamento();
  GravaChavesCaixa(w_);
  RegistraAutorizacao(oque, Ed_Operador);
  concluido_ = true;
  accept();
}

bool TForF9::Fechamento() {
  if (!w_.CaixaAberto) {
    vcl::ShowMessage("Caixa já está fechado!");
    return false;
  }
  int64_t operador = 0;
  if (!Autentica(operador)) return false;
  // Each false return from here on leaves w_ untouched and the dialog open.
  if (!GanchosVenda.TransfereNoFechamento(w_)) return false;
  recording::DadosCaixa d{operador, core::TextoParaData(Ed_Data->Text()), rtl::StrToTime(rtl::Trim(Ed_Hora->Text()))};
  std::string leitura;
  if (w_.Ecf.EmUso) {
    // The printer works before the row is written: no lock is held meanwhile.
    double total = 0;
    // The grand total is read before the X reading. The coupon and total go into the row only when
    // the reading printed; otherwise those fields stay as built, and the closing still goes on.
    Fiscal().LeTotalizadorGeral(total, "F");
    const bool impressa = Fiscal().EmiteLeituraX();
    if (impressa) {
      d.cupom = Fiscal().NumeroCupomECF();
      d.totalGeral = total;
    }
    leitura = impressa ? " - Leitura X impressa" : " - Leitura X não impressa";
  }
  int periodo = 0;
  // GravaCaixa returns the new row's number in periodo. On failure, nothing in w_ has changed yet.
  if (!recording::GravaCaixa(GanchosVenda.TabelasDoCaixa(), w_, d, "F", periodo)) return false;
  // For example, "Caixa fechado - Leitura X impressa"; without the printer, just "Caixa fechado".
  resultado_ = kCaixaFechado + leitura;
  Termina(periodo, kFechamento, false);
  return true;
}

bool TForF9::Abertura() {
  if (w_.CaixaAberto) {
    vcl::ShowMessage("Caixa já está aberto!");
    return false;
  }
  const recording::TabelasCaixa t = GanchosVenda.TabelasDoCaixa();
  if (!t.TbCxp) return false;
  bde::TTable& cxp = *t.TbCxp;
  int aberturas = 0, fechamentos = 0;
  // Counts the opening (A) and closing (F) rows of w_.Operador dated on the VOZ day, from any
  // station. The index groups each operator's rows by flag, FindNearest lands on the first, and
  // the walk stops when the operator or the flag changes. Rows with no date are skipped.
  try {
    cxp.Refresh();
    cxp.SetIndexFieldNames("ope_cxp;flg_cxp;dta_cxp");
    const rtl::TDateTime dia = std::floor(w_.DataPdv);
    for (const char* flag : {"A", "F"}) {
      for (cxp.FindNearest({bde::Variant(int64_t{w_.Operador}), bde::Variant(std::string(flag))});
           !cxp.Eof() && cxp.FieldByName("ope_cxp")->AsInteger() == w_.Operador &&
           cxp.FieldByName("flg_cxp")->AsString() == flag;
           cxp.Next())
        if (!cxp.FieldByName("dta_cxp")->IsNull() && std::floor(cxp.FieldByName("dta_cxp")->AsDateTime()) == dia)
          ++(*flag == 'A' ? aberturas : fechamentos);
    }
  } catch (const std::exception& e) {
    core::TrataErro("Não foi possível ler o caixa", e);
    return false;
  }
  // Example: one A and no F that day gives 1 > 0, so the opening is refused. An A then an F gives
  // 1 = 1, so a new opening is allowed.
  if (aberturas > fechamentos) {
    vcl::MessageDlg(
        "Caixa já foi aberto em outra estação de trabalho\r\npara o mesmo operador neste dia.\r\n"
        "Não é possível abrir o caixa mais de uma vez para\r\no mesmo operador!",
        vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  int64_t operador = 0;
  if (!Autentica(operador)) return false;
  recording::DadosCaixa d{operador, core::TextoParaData(Ed_Data->Text()), rtl::StrToTime(rtl::Trim(Ed_Hora->Text()))};
  // An opening prints no reading; it only records the grand total and the coupon number.
  if (w_.Ecf.EmUso) {
    Fiscal().LeTotalizadorGeral(d.totalGeral, "A");
    d.cupom = Fiscal().NumeroCupomECF();
  }
  int periodo = 0;
  if (!recording::GravaCaixa(t, w_, d, "A", periodo)) return false;
  // Without a printer the serial typed here names the machine of the next rows.
  if (!w_.Ecf.EmUso) w_.Ecf.NumeroSerie = Texto(Ed_Numero);
  resultado_ = kCaixaAberto;
  Termina(periodo, kAbertura, true);
  return true;
}

}  // namespace venda
