/*
 * Records a non-fiscal cash movement (supply, withdrawal or payment) and opens the cash drawer for
 * it through a function of the NFe library. OK first clears any row left by an earlier failed
 * drawer, then checks operator, date, time, amount and kind. It then loads the library, writes the
 * row and opens the drawer; a drawer that fails has its row deleted again. The file-scope
 * semGaveta holds such a row across dialogs and blocks every new movement until it is gone. The
 * key router drives Enter from field to field and lets the arrows pick among the visible kinds
 * through TipoPelaSeta.
 */
#include "pdv/sale/dialogs/UniF5.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "interfaces/nfe.h"
#include "pdv/core/dados_util.h"
#include "pdv/core/nfe.h"
#include "pdv/core/parametros.h"
#include "pdv/core/sessao.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/dialogs/campos_autorizacao.h"
#include "pdv/sale/recording/caixa.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/key_router.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"

namespace venda {

TForF5::TForF5(core::TWinPdv& w, QWidget* parent) : QDialog(parent), w_(w) {
  setObjectName("ForF5");
  setWindowTitle("Documentos Não Fiscais");
  auto* tipos = new QGroupBox(this);
  auto* tl = new QHBoxLayout(tipos);
  // Each kind is a named radio button in the group box; the router cases below find it by that
  // name.
  const auto radio = [&](QRadioButton*& rb, const char* nome, const char* texto) {
    rb = new QRadioButton(texto, tipos);
    rb->setObjectName(nome);
    tl->addWidget(rb);
  };
  radio(rbSuprimento, "rbSuprimento", "Suprimento");
  radio(rbSangria, "rbSangria", "Sangria");
  radio(rbPagamentos, "rbPagamentos", "Pagamentos");
  const CamposAutorizacao c = CriaCamposAutorizacao(this, "!99/99/9999;1;_", "!99:99:99;1;_");
  Ed_Data = c.Ed_Data;
  Ed_Hora = c.Ed_Hora;
  Ed_Operador = c.Ed_Operador;
  Ed_Senha = c.Ed_Senha;
  ED_Valor = new QLineEdit(this);
  ED_Valor->setObjectName("ED_Valor");
  Ed_Historico = new QLineEdit(this);
  Ed_Historico->setObjectName("Ed_Historico");
  btOk = new QPushButton("OK", this);
  btOk->setObjectName("btOk");
  btDados = new QPushButton("Nova Selecão", this);
  btDados->setObjectName("btDados");
  btCancelar = new QPushButton("Cancelar", this);
  btCancelar->setObjectName("btCancelar");
  for (QPushButton* b : {btOk, btDados, btCancelar}) b->setAutoDefault(false);
  QFormLayout* campos = c.Layout;
  campos->addRow("Valor:", ED_Valor);
  campos->addRow("Histórico:", Ed_Historico);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(btOk);
  botoes->addWidget(btDados);
  botoes->addWidget(btCancelar);
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(tipos);
  raiz->addLayout(campos);
  raiz->addLayout(botoes);
  connect(btOk, &QPushButton::clicked, this, &TForF5::btOkClick);
  connect(btDados, &QPushButton::clicked, this, [this] { Ed_Data->setFocus(); });
  // QDialog::reject is virtual, so this connection still reaches TForF5::reject and its attempt to
  // delete a pending row.
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);

  teclas_ = new vcl::KeyRouter(this);
  teclas_->Cancela([this] { reject(); });
  teclas_->Caso("ED_VALOR", Qt::Key_Return, [this] {
    const rtl::Currency valor = Valor();
    // Only a positive amount is shown back formatted before focus moves on; zero, or text that is
    // not an amount, keeps focus here.
    if (valor > rtl::Currency()) {
      ED_Valor->setText(QString::fromStdString(FormataValor(valor.ToDouble())));
      teclas_->Proximo();
    } else {
      vcl::ShowMessage("Valor não deve estar zerado");
      ED_Valor->setFocus();
    }
    return true;
  });
  teclas_->Caso("ED_SENHA", Qt::Key_Return, [this] {
    ED_Valor->setFocus();
    return true;
  });
  teclas_->Caso("ED_HISTORICO", Qt::Key_Return, [this] {
    btOk->setFocus();
    return true;
  });
  // The arrows choose within the group and Enter takes the kind focused, so
  // the kind on screen is the one OK records.
  for (int tipo = 0; tipo < 3; ++tipo) {
    const std::string nome = Tipos()[tipo]->objectName().toStdString();
    teclas_->Caso(nome, Qt::Key_Return, [this, tipo] {
      EscolheTipo(tipo);
      Ed_Data->setFocus();
      Ed_Data->selectAll();
      return true;
    });
    for (const int seta : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
      teclas_->Caso(nome, seta, [this, tipo, seta] {
        const std::array<QRadioButton*, 3> tipos = Tipos();
        const int passo = seta == Qt::Key_Left || seta == Qt::Key_Up ? -1 : 1;
        // Hidden kinds count as not offered, so with payments hidden, Right from Sangria wraps to
        // Suprimento.
        EscolheTipo(TipoPelaSeta(tipo, passo, {!tipos[0]->isHidden(), !tipos[1]->isHidden(), !tipos[2]->isHidden()}));
        return true;
      });
  }
  teclas_->Caso("ED_VALOR", Qt::Key_Up, [this] {
    Ed_Senha->setFocus();
    return true;
  });
  teclas_->Caso("ED_DATA", Qt::Key_Up, [this] {
    // Up from the date returns focus to whichever kind is checked; with none checked, focus stays
    // where it is.
    for (QRadioButton* rb : {rbSuprimento, rbSangria, rbPagamentos})
      if (rb->isChecked()) rb->setFocus();
    return true;
  });
  // FormCreate: the direct Bematech path takes no payments here.
  if (core::Termica) rbPagamentos->hide();
}

// Walks from de by passo with wrap-around, at most n steps, and returns the first offered kind.
// The double modulo keeps negative steps in range: de=0, passo=-1 gives ((-1)%3+3)%3 = 2. With
// nothing offered, de comes back unchanged.
int TipoPelaSeta(int de, int passo, const std::array<bool, 3>& oferecido) {
  const int n = static_cast<int>(oferecido.size());
  for (int i = 1; i <= n; ++i) {
    const int t = ((de + passo * i) % n + n) % n;
    if (oferecido[t]) return t;
  }
  return de;
}

void TForF5::EscolheTipo(int tipo) {
  QRadioButton* rb = Tipos()[tipo];
  rb->setChecked(true);
  rb->setFocus();
}

// The amount typed, rounded once to cents from every digit: what Enter
// shows is what the cash book gets. 0 when it is not an amount.
rtl::Currency TForF5::Valor() const {
  const std::string texto = ED_Valor->text().toStdString();
  return core::TextoEhValor(texto) ? core::TextoParaValor(texto, 2) : rtl::Currency();
}

void TForF5::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormActivate();
}

void TForF5::FormActivate() {
  // Only empty fields are filled, so values typed before a reshow survive; a working day of 0 or
  // less falls back to today.
  if (Ed_Data->Vazio()) {
    Ed_Data->SetEditMask("!99/99/9999;1;_");
    Ed_Data->SetText(rtl::FormatDateTime("dd/mm/yyyy", w_.DataHoje > 0 ? w_.DataHoje : rtl::Date()));
  }
  if (Ed_Hora->Vazio()) {
    Ed_Hora->SetEditMask("!99:99:99;1;_");
    Ed_Hora->SetText(rtl::FormatDateTime("hh:nn:ss", rtl::Now()));
  }
  if (Ed_Operador->text().isEmpty()) Ed_Operador->setText(QString::fromStdString(core::OperadorLogado.Nome));
  rbSuprimento->setFocus();
}

void* TForF5::PreparaGaveta(int32_t& empresa) {
  // Each refusal returns null; only a missing config file or a missing function is reported here.
  if (!rtl::FileExists(core::ArquivoConfigNFe(core::EmpresaAtual))) {
    vcl::MessageDlg("Arquivo de Configuraçoes da NFe nao encontrado", vcl::DlgType::Information, vcl::DlgButtons::OK);
    return nullptr;
  }
  if (core::TestaBackup()) return nullptr;
  if (Tabelas().ReposicionaEmpresa) Tabelas().ReposicionaEmpresa();
  // The company code goes to the caller through empresa, 0 when the company table is absent.
  empresa = Tabelas().TbEmp ? static_cast<int32_t>(Tabelas().TbEmp->FieldByName("cod_emp")->AsInteger()) : 0;
  if (!core::CarregaNFE()) return nullptr;
  void* f = core::FuncaoNFE("fAbreGaveta");
  if (!f) vcl::MessageDlg("Erro na carga da função fAbreGaveta", vcl::DlgType::Information, vcl::DlgButtons::OK);
  return f;
}

namespace {
// A movement's row that may be recorded while its drawer never opened (the
// drawer failed and so did the delete, or the write failed after it may have
// landed): the station's own, kept past the dialog until a try removes it.
recording::LancamentoAvulso semGaveta;
}  // namespace

bool TForF5::ApagaLinhaSemGaveta(const char* antes) {
  // A row number of 0 means no row is pending.
  if (semGaveta.numero == 0) return true;
  const recording::TabelasCaixa t = GanchosVenda.TabelasDoCaixa();
  const bool apagada = t.TbLcp && recording::ApagaLancamentoAvulso(t, semGaveta);
  // The caller's message comes before the outcome, so the failed drawer is reported before a
  // failed delete.
  if (antes) vcl::MessageDlg(antes, vcl::DlgType::Information, vcl::DlgButtons::OK);
  if (!apagada) {
    vcl::MessageDlg(
        "O lançamento da gaveta que não abriu continua gravado e não pôde ser apagado.\r\n"
        "Nenhum outro lançamento será feito até que ele seja apagado.",
        vcl::DlgType::Warning, vcl::DlgButtons::OK);
    return false;
  }
  // Cleared only after a delete succeeds, so a failed one keeps blocking OK.
  semGaveta = {};
  return true;
}

void TForF5::reject() {
  // A failed delete only warns; the dialog still closes and the row stays pending for the next OK.
  ApagaLinhaSemGaveta();
  QDialog::reject();
}

void TForF5::btOkClick() {
  // A row without its drawer goes before anything else: one movement is
  // never recorded twice.
  if (!ApagaLinhaSemGaveta()) return;
  if (!ConfereOperador(Ed_Operador, Ed_Senha)) return;
  if (Ed_Data->Vazio()) return vcl::ShowMessage("Data deve ser preenchida");
  if (Ed_Hora->Vazio()) return vcl::ShowMessage("Hora deve ser preenchida");
  const rtl::Currency valor = Valor();
  // Valor gives 0 for text that is not an amount, so that text is refused here too.
  if (!(valor > rtl::Currency())) return vcl::ShowMessage("Valor inválido");
  int tipo = 0;
  const char* dc = "";
  const char* nome = "";
  if (rbSuprimento->isChecked()) {
    // Supply is a credit; withdrawal and payment are debits.
    tipo = recording::kSuprimento, dc = "C", nome = "Suprimento";
  } else if (rbSangria->isChecked()) {
    tipo = recording::kSangria, dc = "D", nome = "Sangria";
  } else if (rbPagamentos->isChecked()) {
    tipo = recording::kPagamentos, dc = "D", nome = "Pagamentos";
  } else {
    vcl::MessageDlg("Selecione o tipo do documento", vcl::DlgType::Information, vcl::DlgButtons::OK);
    rbSuprimento->setFocus();
    return;
  }
  int32_t empresa = 0;
  // From here the library is loaded, and each later path releases it with LiberaNFE.
  auto abre = reinterpret_cast<TfAbreGaveta>(PreparaGaveta(empresa));
  if (!abre) return;
  // The row first: a stop before the drawer leaves a movement recorded with
  // the drawer shut, never cash out of the drawer without a row.
  const recording::TabelasCaixa t = GanchosVenda.TabelasDoCaixa();
  // The number starts at 0 and is filled through the last argument. A write that fails before
  // numbering leaves 0, which ApagaLinhaSemGaveta treats as nothing pending.
  recording::LancamentoAvulso linha{0, tipo, Ed_Historico->text().toStdString(), dc, valor, w_.NumeroCaixa};
  if (!t.TbLcp || !recording::GravaLancamentoAvulso(t, w_, tipo, linha.historico, dc, valor, &linha.numero)) {
    // Numbered, the row may have landed although its commit failed.
    semGaveta = linha;
    core::LiberaNFE();
    return;
  }
  const bool aberta =
      abre(&empresa, core::DiretorioEmpresa.c_str(), core::DiretorioCentral.c_str(), core::CaminhoBase.c_str());
  core::LiberaNFE();
  if (!aberta) {
    // Stored first so that, if this delete fails, the row stays pending.
    semGaveta = linha;
    ApagaLinhaSemGaveta("Não foi possivel abrir a gaveta");
    return;
  }
  RegistraAutorizacao(nome, Ed_Operador);
  // The result text names the kind and the formatted amount.
  resultado_ = std::string("Documento gravado - ") + nome + " - Valor : " + FormataValor(valor.ToDouble());
  accept();
}

}  // namespace venda
