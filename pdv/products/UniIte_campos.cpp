// The entry rules of the product form's fields: keys, exits, order of entry.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "pdv/core/tabempresa.h"

#include "interfaces/tavro.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/products/UniIte_interno.h"
#include "pdv/products/numeros.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/key_router.h"
#include "platform/vcl/mask_edit.h"

namespace produtos {

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }
std::string Texto(QLineEdit* e) { return e->text().toStdString(); }
std::string SemBrancos(const std::string& s) { return rtl::Trim(s); }
// An empty string passes as all digits, so callers test emptiness on their own: Ed_GrupoExit
// before this check, Ed_SubExit after it.
bool SoDigitos(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
// Both the main Return key and the keypad Enter count.
bool Enter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }
}  // namespace

// Takes five characters from position 3 of the masked text, trims them, drops one trailing dot and
// trims again. An all-blank mask gives an empty value, which CfopEnter accepts without a look-up.
std::string ValorCfop(const std::string& texto) {
  std::string v = rtl::Trim(rtl::Copy(texto, 3, 5));
  if (!v.empty() && v.back() == '.') v.pop_back();
  return rtl::Trim(v);
}

// Gives the decimal places of a numeric field, or -1 for any other control. Callers test ">= 0" to
// decide whether a field is numeric: for select-all on entry, for key filtering and for the
// numeric exit rule.
int TForIte::CasasDoCampo(QLineEdit* campo) const {
  if (campo == Ed_PesoLiq || campo == Ed_PesoBru || campo == Ed_Vlc) return 3;
  if (campo == Ed_Desc || campo == Ed_Com || campo == Ed_EstMin || campo == Ed_EstMax) return 2;
  for (QLineEdit* e : {Ed_Custo, Ed_Preco[0], Ed_Preco[1], Ed_Preco[2], Ed_Preco[3], Ed_Preco[4], Ed_UVC})
    if (campo == e) return CasasValor();
  return -1;
}

// The numeric fields' keys: digits, "," and "." through Numerico, which gives
// the character typed (0 refuses it).
bool TForIte::TeclaNumerica(QLineEdit* campo, QKeyEvent* e) {
  const QString t = e->text();
  // Keys with no single character (arrows, function keys) and backspace return false, so the line
  // edit handles them itself.
  if (t.size() != 1) return false;
  const char c = t[0].toLatin1();
  if (c == '\b') return false;
  // Any other printable character is swallowed: returning true stops the event.
  if (!((c >= '0' && c <= '9') || c == ',' || c == '.')) return true;
  // Entry selects a numeric field's whole text, so the first digit typed replaces it instead of
  // being appended.
  if (campo->hasSelectedText()) campo->clear();
  const char r = tavro::Numerico(Texto(campo), c, CasasDoCampo(campo));
  if (r != 0) campo->insert(QString(QChar(r)));
  return true;
}

// ---- entering a field ---------------------------------------------------------

namespace {
bool EhUm(QWidget* w, std::initializer_list<QWidget*> lista) {
  for (QWidget* x : lista)
    if (w == x) return true;
  return false;
}
}  // namespace

bool TForIte::eventFilter(QObject* o, QEvent* ev) {
  // A press on a tab is always consumed, so the tab bar never switches by itself. Only AtivaPagina
  // may change the page, after its own checks.
  if (o == Pagina && ev->type() == QEvent::MouseButtonPress) {
    // The tab bar asks before the page changes.
    const int i = Pagina->tabAt(static_cast<QMouseEvent*>(ev)->pos());
    if (i >= 0 && i != Pagina->currentIndex()) AtivaPagina(Paginas->widget(i));
    return true;
  }
  auto* w = qobject_cast<QWidget*>(o);
  if (!w) return QDialog::eventFilter(o, ev);
  if (ev->type() == QEvent::FocusIn) {
    // Entry rules run once per field. A FocusIn on the field already recorded, such as focus
    // coming back after a message box, changes nothing. Avanca and Recua clear ultimoCampo_ to
    // force the rules to run.
    if (ultimoCampo_ != w && Modo != TModo::Consulta) {
      // Field entry rules.
      ultimoCampo_ = w;
      // The code fields check their value only when left by Enter, so the flag starts false on
      // each entry.
      if (EhUm(w, {Ed_Grupo, Ed_Sub, Ed_Codigo, Ed_Barra})) SaidaPorEnter = false;
      if (auto* e = qobject_cast<QLineEdit*>(w); e && CasasDoCampo(e) >= 0) e->selectAll();
      if (w == Ed_NCM) Ed_NCM->selectAll();
      if (w == Ed_Mte || w == Ed_Mtc) {
        SaidaPorEnter = false;
        const int codigo = w == Ed_Mte ? CodigoModeloNF : CodigoModeloCupom;
        // After a look-up the model field shows the model's name (set by ModeloExit). On entry it
        // shows the stored code again so it can be edited.
        if (codigo != 0) static_cast<QLineEdit*>(w)->setText(QString::number(codigo));
        static_cast<QLineEdit*>(w)->selectAll();
      }
      if (w == Ed_Clas) {
        SaidaPorEnter = false;
        // On entry the field shows cod_cla, while Ed_ClasExit leaves num_cla in it. An empty field
        // means no classification.
        Ed_Clas->setText(CodigoClassificacao ? QString::number(CodigoClassificacao) : QString());
      }
      // The date mask is set only on entry to an empty field. ValidadeEnter removes it again when
      // the field is left blank.
      if (w == Ed_Validade && rtl::Trim(Ed_Validade->Text()).empty()) Ed_Validade->SetEditMask("!99/99/9999;1;_");
      // Starts the double-Enter detection of the long description afresh.
      if (w == MDescrLonga) UltimaTecla = QChar();
    }
    return QDialog::eventFilter(o, ev);
  }
  if (ev->type() == QEvent::FocusOut) {
    // A field left with the mouse or Tab runs its exit rule here; a key that
    // moves the focus ran it already.
    if (!emRegra_ && Modo != TModo::Consulta && ultimoCampo_ == w && !emSair_) {
      const auto motivo = static_cast<QFocusEvent*>(ev)->reason();
      if (motivo == Qt::MouseFocusReason || motivo == Qt::TabFocusReason || motivo == Qt::BacktabFocusReason) {
        QWidget* destino = w;
        // Runs after Qt has finished moving the focus. The lambda does nothing if another rule is
        // running, or if ultimoCampo_ has moved to another field in the meantime. A failed rule
        // pulls the focus back to the field it left.
        QMetaObject::invokeMethod(
            this,
            [this, destino] {
              if (ultimoCampo_ != destino || emRegra_) return;
              if (!SaiDoCampo(destino)) Foco(destino);
            },
            Qt::QueuedConnection);
      }
    }
    return QDialog::eventFilter(o, ev);
  }
  if (ev->type() != QEvent::KeyPress) return QDialog::eventFilter(o, ev);
  // Consulting and editing use separate key tables. True from the router ends the event there.
  vcl::KeyRouter* teclas = Modo == TModo::Consulta ? teclasConsulta_ : teclasEdicao_;
  return teclas->Trata(w, static_cast<QKeyEvent*>(ev)) || QDialog::eventFilter(o, ev);
}

// ---- keys ------------------------------------------------------------------------

void TForIte::LigaTeclas() {
  // Returns true so the Escape key is consumed.
  auto sai = [this] {
    BtIte7Click();
    return true;
  };
  // Consulting: Esc leaves; Enter in the composition grid goes down a line.
  teclasConsulta_ = new vcl::KeyRouter(this, vcl::KeyRouter::Gancho::PelaForma);
  teclasConsulta_->Cancela([sai] { sai(); });
  // While consulting, Enter moves one row down the composition grid and stays on the last row.
  teclasConsulta_->Caso("GradeComp", Qt::Key_Return, [this] {
    const int r = GradeComp->currentRow();
    if (r + 1 < GradeComp->rowCount()) GradeComp->setCurrentCell(r + 1, GradeComp->currentColumn());
    return true;
  });

  // Editing: Esc leaves from every control.
  vcl::KeyRouter& t = *(teclasEdicao_ = new vcl::KeyRouter(this, vcl::KeyRouter::Gancho::PelaForma));
  // Escape leaves from every field in the tab order, from the tab bar, from the composition grid
  // and from the long description.
  std::vector<QWidget*> controles = ordem_;
  controles.insert(controles.end(), {Pagina, GradeComp, MDescrLonga});
  for (QWidget* c : controles) t.Caso(c->objectName().toStdString(), Qt::Key_Escape, sai);
  // The grids keep their own keys.
  t.Campo("GradeFor", [this](QKeyEvent* k) { return TeclaGradeFor(k); });
  t.Campo("GradeComp", [this](QKeyEvent* k) { return TeclaGradeComp(k); });
  // The long description: PageDown records; a second Enter in a row clicks OK.
  t.Caso("MDescrLonga", Qt::Key_PageDown, [this] {
    GravaProduto();
    return true;
  });
  t.Campo("MDescrLonga", [this](QKeyEvent* k) {
    if (Enter(k)) {
      // A key with no text, such as an arrow, leaves UltimaTecla unchanged. So Enter, arrow, Enter
      // still counts as two Enters in a row.
      if (UltimaTecla == QChar('\r')) {
        UltimaTecla = QChar();
        BtIte5->click();
        return true;
      }
      UltimaTecla = QChar('\r');
      // The first Enter returns false, so the editor still inserts its line break.
      return false;
    }
    if (!k->text().isEmpty()) UltimaTecla = k->text()[0];
    return false;
  });
  // Every other record control (and the tab bar): Up goes back, PageDown records after the
  // field's exit rule, Enter runs the field's own rule, other keys its typing rule.
  for (QWidget* c : controles) {
    // These three have their own handlers, set above.
    if (c == GradeFor || c == GradeComp || c == MDescrLonga) continue;
    const std::string nome = c->objectName().toStdString();
    t.Caso(nome, Qt::Key_Up, [this, c] {
      Recua(c);
      return true;
    });
    t.Caso(nome, Qt::Key_PageDown, [this, c] {
      // OK is clicked only when the field's exit rule passes. A failed rule keeps the focus on the
      // field.
      if (SaiDoCampo(c)) BtIte5->click();
      return true;
    });
    t.Caso(nome, Qt::Key_Return, [this, c] { return EnterNoCampo(c); });
    t.Campo(nome, [this, c](QKeyEvent* k) { return DigitaNoCampo(c, k); });
  }
}

// Always returns true, so Return never reaches the widget itself.
bool TForIte::EnterNoCampo(QWidget* w) {
  if (w == Cb_Kit) {
    Cb_KitEnter();
    return true;
  }
  if (w == Ed_Mte || w == Ed_Mtc) {
    SaidaPorEnter = true;
    int& codigo = w == Ed_Mte ? CodigoModeloNF : CodigoModeloCupom;
    // An empty model clears the stored code and moves on. In Avanca, SaiDoCampo accepts the empty
    // text without a look-up.
    if (rtl::Trim(Texto(static_cast<QLineEdit*>(w))).empty()) {
      codigo = 0;
      Avanca(w);
    } else if (ModeloExit(static_cast<QLineEdit*>(w), codigo, true)) {
      // Looked up once: the name now shown could be another model's.
      SaidaPorEnter = false;
      Avanca(w);
    }
    return true;
  }
  if (w == Ed_Cfop || w == Ed_CfopNFCe) {
    if (CfopEnter(static_cast<vcl::TMaskEdit*>(w))) Avanca(w);
    return true;
  }
  if (w == Ed_Validade) {
    if (ValidadeEnter()) Avanca(w);
    return true;
  }
  // These fields mark an Enter exit. Only the code fields act on it; SaiDoCampo resets it for all
  // the rest.
  if (EhUm(w, {Ed_Grupo, Ed_Sub, Ed_Codigo, Ed_Barra, Ed_Nome, Ed_Aplic, Ed_Marca, Ed_Modelo, Ed_Cor, Ed_Unidade,
               Ed_Horiz, Ed_Vert, Ed_Lote, Ed_NCM}))
    SaidaPorEnter = true;
  // With the Vlc panel shown, Enter on the fifth price goes straight to Ed_Vlc after the price's
  // exit rule.
  if (w == Ed_Preco[4] && Pn_Vlc->isVisibleTo(this)) {
    if (SaiDoCampo(w)) Foco(Ed_Vlc);
    return true;
  }
  Avanca(w);
  return true;
}

bool TForIte::DigitaNoCampo(QWidget* w, QKeyEvent* k) {
  auto* e = qobject_cast<QLineEdit*>(w);
  if (k->matches(QKeySequence::Paste)) {
    // Pasted text goes around the key rules: only where any text is taken.
    return e && (e == Ed_Grupo || e == Ed_Sub || CasasDoCampo(e) >= 0);
  }
  if (!e) return false;
  if (e == Ed_Grupo || e == Ed_Sub) {
    const QString t = k->text();
    // Group and subgroup swallow any single character that is neither an ASCII digit nor
    // backspace. Digits from other scripts are refused as well.
    return t.size() == 1 && !(t[0].isDigit() && t[0].toLatin1() >= '0' && t[0].toLatin1() <= '9') && t[0] != '\b';
  }
  if (CasasDoCampo(e) >= 0) return TeclaNumerica(e, k);
  // In fields marked "maiusculas", a lowercase letter is inserted in upper case and the original
  // key is dropped.
  if (e->property("maiusculas").toBool()) {
    const QString t = k->text();
    if (t.size() == 1 && t[0].isLetter() && t != t.toUpper()) {
      e->insert(t.toUpper());
      return true;
    }
  }
  return false;
}

// ---- moving ----------------------------------------------------------------------

namespace {
// Looks for hidden ancestors only up to the page, so the result does not depend on which page is
// current. The control must also be enabled.
bool Visivel(QWidget* w, QWidget* pagina) {
  for (QWidget* p = w; p && p != pagina; p = p->parentWidget())
    if (p->isHidden()) return false;
  return w->isEnabled();
}
}  // namespace

void TForIte::Avanca(QWidget* campo) {
  // A failed exit rule leaves the focus where it is. So does a control outside the tab order, or
  // the end of the order.
  if (!SaiDoCampo(campo)) return;
  auto it = std::find(ordem_.begin(), ordem_.end(), campo);
  if (it == ordem_.end()) return;
  for (++it; it != ordem_.end(); ++it)
    if (Visivel(*it, Ficha) && (*it)->focusPolicy() != Qt::NoFocus) {
      Foco(*it);
      // The next field's entry rule, whether or not a focus event arrives.
      QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
      ultimoCampo_ = nullptr;
      // Sends the entry event by hand with ultimoCampo_ cleared, so the entry rules run now. The
      // real FocusIn that follows then finds ultimoCampo_ already set and repeats nothing.
      eventFilter(*it, &entra);
      // The supplier grid starts at row 1, since grid row k + 1 holds entry k.
      if (*it == GradeFor && GradeFor->currentRow() < 0) GradeFor->setCurrentCell(1, 0);
      return;
    }
}

void TForIte::Recua(QWidget* campo) {
  // Going back never counts as an Enter exit. Code, bar code and model checks are skipped, but
  // numeric and classification rules still run.
  SaidaPorEnter = false;
  if (!SaiDoCampo(campo)) return;
  auto it = std::find(ordem_.begin(), ordem_.end(), campo);
  if (it == ordem_.end()) return;
  while (it != ordem_.begin()) {
    --it;
    if (Visivel(*it, Ficha) && (*it)->focusPolicy() != Qt::NoFocus) {
      Foco(*it);
      QFocusEvent entra(QEvent::FocusIn, Qt::BacktabFocusReason);
      ultimoCampo_ = nullptr;
      eventFilter(*it, &entra);
      return;
    }
  }
}

// ---- exit rules ---------------------------------------------------------------

bool TForIte::SaiDoCampo(QWidget* campo) {
  // A rule running inside another rule (for instance through a focus change from a message box)
  // passes at once and leaves the outer rule's flags alone.
  if (emRegra_) return true;
  emRegra_ = true;
  bool ok = true;
  auto* e = qobject_cast<QLineEdit*>(campo);
  if (campo == Ed_Grupo) {
    // Group, subgroup and reduced code are validated only when left by Enter; Tab, mouse and Up
    // let them pass.
    ok = !SaidaPorEnter || Ed_GrupoExit();
  } else if (campo == Ed_Sub) {
    ok = !SaidaPorEnter || Ed_SubExit();
  } else if (campo == Ed_Codigo) {
    ok = !SaidaPorEnter || Ed_CodigoExit();
  } else if (campo == Ed_Barra) {
    // Ed_BarraExit tests SaidaPorEnter itself. Ed_ClasExit, two lines below, runs on every exit.
    ok = Ed_BarraExit();
  } else if (campo == Ed_Mte || campo == Ed_Mtc) {
    int& codigo = campo == Ed_Mte ? CodigoModeloNF : CodigoModeloCupom;
    ok = !SaidaPorEnter || rtl::Trim(Texto(e)).empty() || ModeloExit(e, codigo, false);
  } else if (campo == Ed_Clas) {
    ok = Ed_ClasExit();
  } else if (e && CasasDoCampo(e) >= 0 && e != Ed_Vlc) {
    ok = NumeroExit(e);
  }
  // Reset whatever the outcome, so the next field starts without an Enter exit.
  SaidaPorEnter = false;
  emRegra_ = false;
  if (!ok) Foco(campo);
  return ok;
}

bool TForIte::NumeroExit(QLineEdit* campo) {
  std::string texto = Texto(campo);
  rtl::Currency valor;
  if (!LeNumero(texto, valor)) {
    vcl::ShowMessage("Valor inválido!");
    return false;
  }
  // Only fields whose places equal CasasValor are reformatted. The list keeps discount,
  // commission, stock limits and weights out even when their places happen to match it.
  const bool formatado = CasasDoCampo(campo) == CasasValor() && campo != Ed_Desc && campo != Ed_Com &&
                         campo != Ed_EstMin && campo != Ed_EstMax && campo != Ed_PesoLiq && campo != Ed_PesoBru;
  // The minimum is compared with the value read from the text as typed, before an empty field is
  // shown as "0".
  if (campo == Ed_EstMax) {
    if (rtl::Trim(texto).empty()) campo->setText("0");
    rtl::Currency minimo;
    if (LeNumero(Texto(Ed_EstMin), minimo) && minimo > valor) {
      vcl::ShowMessage("Estoque máximo não pode ser menor do que mínimo!");
      return false;
    }
  } else if (formatado) {
    // Reformatted with CasasValor places and no thousands separator; an empty field becomes "0".
    if (!rtl::Trim(texto).empty())
      campo->setText(Q(FormataValor(valor.ToDouble(), false, CasasValor())));
    else
      campo->setText("0");
  } else if (rtl::Trim(texto).empty()) {
    campo->setText("0");
  }
  // A value ending in a comma is completed, so "12," becomes "12,00".
  if (campo->text().endsWith(',')) campo->setText(campo->text() + "00");
  return true;
}

bool TForIte::GrupoTemSubgrupo() {
  // With no table, or a closed one, the answer is false, which Ed_GrupoExit reports as a group
  // without subgroups.
  bde::TTable* gru = t_.TbGru;
  if (!gru || !gru->Active()) return false;
  gru->SetIndexFieldNames("cod_gru");
  // For Grupo "007" the range runs from "007.0001" to "007.9999". The cod_gru index set here is
  // the one Ed_GrupoExit then uses for FindKey.
  gru->SetRange({bde::Variant(Grupo + ".0001")}, {bde::Variant(Grupo + ".9999")});
  const bool tem = !gru->IsEmpty();
  gru->CancelRange();
  return tem;
}

bool TForIte::Ed_GrupoExit() {
  const std::string texto = SemBrancos(Texto(Ed_Grupo));
  if (texto.empty()) {
    vcl::ShowMessage("Código do grupo inválido!");
    return false;
  }
  if (!SoDigitos(texto)) {
    vcl::ShowMessage("Caractere inválido no grupo!");
    return false;
  }
  // Pads to three digits, so "7" becomes "007".
  Grupo = rtl::FormatFloat("000", rtl::StrToIntDef(texto, 0));
  bde::TTable* gru = t_.TbGru;
  if (!GrupoTemSubgrupo()) {
    vcl::ShowMessage("Não há subgrupo neste grupo para cadastrar produtos!");
    return false;
  }
  // gru is non-null and open here, because GrupoTemSubgrupo returned true. The group's own row
  // ends in ".0000".
  if (!gru->FindKey({bde::Variant(Grupo + ".0000")})) {
    vcl::ShowMessage("Grupo não encontrado!");
    return false;
  }
  Lb_Grupo->setText(Q(gru->FieldByName("nom_gru")->AsString()));
  return true;
}

bool TForIte::Ed_SubExit() {
  const std::string texto = SemBrancos(Texto(Ed_Sub));
  if (!SoDigitos(texto)) {
    vcl::ShowMessage("Caractere inválido no subgrupo!");
    return false;
  }
  if (texto.empty() || rtl::StrToIntDef(texto, 0) == 0) {
    vcl::ShowMessage("Impossível cadastrar produtos sem subgrupo!");
    return false;
  }
  // Grupo is recomputed when Ed_Grupo was left without Enter, since Ed_GrupoExit did not run then.
  // Group "7" with subgroup "12" gives "007.0012".
  if (Grupo.empty()) Grupo = rtl::FormatFloat("000", rtl::StrToIntDef(SemBrancos(Texto(Ed_Grupo)), 0));
  GrupoSubgrupo = Grupo + "." + rtl::FormatFloat("0000", rtl::StrToIntDef(texto, 0));
  bde::TTable* gru = t_.TbGru;
  if (!gru || !gru->Active() || !gru->FindKey({bde::Variant(GrupoSubgrupo)})) {
    vcl::ShowMessage("SubGrupo não encontrado!");
    return false;
  }
  Lb_Sub->setText(Q(gru->FieldByName("nom_gru")->AsString()));
  return true;
}

// Another product (not the one altered) holding `valor` in `campo`.
bool TForIte::ProdutoPorCodigo(const std::string& campo, const std::string& valor, std::string& cdi,
                               bde::TTable* tabela) {
  // Without a table given, the search runs on the form's second cursor, so TbIte's position is
  // untouched. Refresh picks up rows written since the cursor was last read.
  bde::TTable& p = tabela ? *tabela : v_->consulta;
  if (!p.Active()) return false;
  p.Refresh();
  p.SetIndexFieldNames(campo);
  if (!p.FindKey({bde::Variant(valor)})) return false;
  // FindKey lands on the first row with the value, and the loop walks the duplicates. In
  // alteration the product being altered is skipped. cdi keeps the last code read, even when the
  // result is false.
  for (; !p.Eof() && p.FieldByName(campo)->AsString() == valor; p.Next()) {
    cdi = p.FieldByName("cdi_ite")->AsString();
    if (Modo != TModo::Alteracao || cdi != CodigoInterno) return true;
  }
  return false;
}

bool TForIte::Ed_CodigoExit() {
  const std::string codigo = SemBrancos(Texto(Ed_Codigo));
  if (codigo.empty()) {
    vcl::ShowMessage("Código inválido!");
    return false;
  }
  std::string outro;
  // A reduced code must not match another product's reduced code or bar code.
  if (ProdutoPorCodigo("cdr_ite", codigo, outro) || ProdutoPorCodigo("cdb_ite", codigo, outro)) {
    vcl::ShowMessage("Código já cadastrado!");
    return false;
  }
  return true;
}

// Item entry takes a code typed as a bar code or a reduced code: a code is
// one product's in either field.
bool TForIte::BarraDeOutro(bde::TTable* tabela) {
  const std::string barra = SemBrancos(Texto(Ed_Barra));
  if (barra.empty()) return false;
  // An alteration that leaves the stored bar code alone does not write it.
  if (Modo == TModo::Alteracao && !v_->Mudou(Ed_Barra)) return false;
  std::string outro;
  return ProdutoPorCodigo("cdb_ite", barra, outro, tabela) || ProdutoPorCodigo("cdr_ite", barra, outro, tabela);
}

bool TForIte::ReduzidoEmBarraDeOutro(bde::TTable* tabela) {
  const std::string codigo = rtl::Trim(Texto(Ed_Codigo));
  if (codigo.empty()) return false;
  // An alteration that leaves the stored reduced code alone does not write it.
  if (Modo == TModo::Alteracao && !v_->Mudou(Ed_Codigo)) return false;
  std::string outro;
  // Only bar codes are searched here: a clash with another reduced code is Ed_CodigoExit's check.
  return ProdutoPorCodigo("cdb_ite", codigo, outro, tabela);
}

bool TForIte::Ed_BarraExit() {
  const std::string barra = SemBrancos(Texto(Ed_Barra));
  // An empty bar code is accepted. Leaving the field by Tab, mouse or Up skips the check.
  if (!SaidaPorEnter || barra.empty()) return true;
  std::string outro;
  if (ProdutoPorCodigo("cdb_ite", barra, outro) || ProdutoPorCodigo("cdr_ite", barra, outro)) {
    vcl::ShowMessage("Código já cadastrado!");
    return false;
  }
  return true;
}

bool TForIte::ModeloExit(QLineEdit* campo, int& codigo, bool porEnter) {
  // Without TabPadroes the look-up fails. On success the code comes from cod_mte and the field
  // shows nom_mte.
  if (core::TabPadroes && core::TabPadroes->LocalizaModeloTributario(Texto(campo))) {
    bde::TTable& mte = core::TabPadroes->TbMte;
    codigo = static_cast<int>(mte.FieldByName("cod_mte")->AsInteger());
    campo->setText(Q(mte.FieldByName("nom_mte")->AsString()));
    FormActivate();
    return true;
  }
  FormActivate();
  codigo = 0;
  vcl::ShowMessage("Código de Modelo tributário não encontrado");
  // Only an exit not made by Enter selects the text for retyping.
  if (!porEnter) campo->selectAll();
  return false;
}

bool TForIte::Ed_ClasExit() {
  const std::string texto = rtl::Trim(Texto(Ed_Clas));
  if (texto.empty()) {
    CodigoClassificacao = 0;
    return true;
  }
  if (core::TabPadroes && core::TabPadroes->LocalizaClassificacao(texto) && t_.TbCla) {
    FormActivate();
    // The look-up leaves the company's TbCla on the row.
    bde::TTable* cla = core::TabEmpresa ? core::TabEmpresa->Tabela("TbCla") : t_.TbCla;
    CodigoClassificacao = static_cast<int>(cla->FieldByName("cod_cla")->AsInteger());
    Ed_Clas->setText(Q(cla->FieldByName("num_cla")->AsString()));
    return true;
  }
  FormActivate();
  vcl::ShowMessage("Classificação fiscal não encontrada!");
  CodigoClassificacao = 0;
  Ed_Clas->selectAll();
  return false;
}

bool TForIte::CfopEnter(vcl::TMaskEdit* campo) {
  const std::string valor = ValorCfop(campo->Text());
  if (valor.empty()) return true;
  bde::TTable* nat = t_.TbNat;
  if (nat && nat->Active()) {
    nat->SetIndexFieldNames("cod_nat");
    // The typed value is tried after each prefix in turn: a value "102" tries "1.102", then
    // "2.102", and so on, and is accepted on the first match. With TbNat missing or closed, every
    // non-empty value is refused.
    for (const char* prefixo : {"1.", "2.", "3.", "5.", "6.", "7."})
      if (nat->FindKey({bde::Variant(prefixo + valor)})) return true;
  }
  vcl::MessageDlg("Natureza de Operação não encontrada!", vcl::DlgType::Warning, vcl::DlgButtons::OK);
  return false;
}

bool TForIte::ValidadeEnter() {
  const std::string texto = Ed_Validade->Text();
  // A blank date loses its mask and text, so nothing but an empty string is left in the field.
  if (texto == "  /  /    " || rtl::Trim(texto).empty()) {
    Ed_Validade->SetEditMask("");
    Ed_Validade->SetText("");
    // The flag is only reset by SaiDoCampo, since Ed_Validade has no exit rule of its own there.
    SaidaPorEnter = true;
    return true;
  }
  if (!tavro::TestaData(texto)) {
    vcl::ShowMessage(kDataInvalida);
    return false;
  }
  SaidaPorEnter = true;
  return true;
}

void TForIte::Cb_KitEnter() {
  Ed_CompIte->setText(Ed_Nome->text());
  Ed_CompApl->setText(Ed_Aplic->text());
  if (Cb_Kit->isChecked()) {
    MostraPagina(Composicao);
    // Inserting Panel4 reparents it into the composition page's layout at position 1.
    static_cast<QVBoxLayout*>(Composicao->layout())->insertWidget(1, Panel4);
    // The code panel stays disabled while the kit is edited, so the codes cannot change meanwhile.
    Panel_Codigos->setEnabled(false);
    // Like the supplier grid, the composition grid starts at row 1.
    if (GradeComp->currentRow() < 0) GradeComp->setCurrentCell(1, 0);
    Foco(GradeComp);
  } else {
    // An unchecked kit goes on to the long description page instead of the composition.
    DescricaoLongaComPaineis();
  }
}

}  // namespace produtos
