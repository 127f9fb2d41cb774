// The supplier and kit grids of the product form: keys, look-ups, loading.
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "interfaces/tavro.h"
#include "pdv/core/selecao.h"
#include "pdv/products/UniIte_interno.h"
#include "pdv/products/numeros.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace produtos {

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }
// Shown in the name column when a stored supplier or component code no longer matches a row in its
// look-up table.
const char kNaoEncontrado[] = "(não encontrado)";
// Accepts both the main Return key and the keypad Enter key.
bool Enter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }
}  // namespace

// A cell that was never written has no item and reads as an empty string, so callers never test
// for null.
std::string TForIte::Celula(QTableWidget* grade, int linha, int coluna) const {
  QTableWidgetItem* i = grade->item(linha, coluna);
  return i ? i->text().toStdString() : std::string();
}

// Creates the item on first write. The grid takes ownership of it through setItem, so later writes
// only change its text.
void TForIte::PoeCelula(QTableWidget* grade, int linha, int coluna, const std::string& texto) {
  QTableWidgetItem* i = grade->item(linha, coluna);
  if (!i) {
    i = new QTableWidgetItem;
    grade->setItem(linha, coluna, i);
  }
  i->setText(Q(texto));
}

// Leaves one empty row. Columns are, for suppliers: 0 code, 1 name, 2 supplier's code, 3
// supplier's description, 4 exclusion mark. For the kit grid: 0 code, 1 description, 2 quantity, 3
// exclusion mark. Every handler below indexes cells by these positions.
void TForIte::ReiniciaGrade(QTableWidget* grade) {
  grade->clearContents();
  grade->setRowCount(1);
  if (grade == GradeFor) {
    grade->setHorizontalHeaderLabels({"Cód.", "Nome", "Cód. Int. Prod.", "Desc. Int. Prod.", "Excl"});
    const int larguras[] = {82, 294, 218, 205, 64};
    for (int c = 0; c < 5; ++c) grade->setColumnWidth(c, larguras[c]);
  } else {
    grade->setHorizontalHeaderLabels({"Código", "Descrição", "Quantidade", "Excl."});
    const int larguras[] = {100, 385, 82, 39};
    for (int c = 0; c < 4; ++c) grade->setColumnWidth(c, larguras[c]);
  }
  grade->setCurrentCell(0, 0);
}

// ---- suppliers ---------------------------------------------------------------------

bool TForIte::LinhaSemFornecedor(int linha) const {
  // Takes a 1-based row number. Example: with 2 entries, grid row 2 is passed as 3, which is past
  // the entries, so the result is true.
  return linha < 1 || linha > static_cast<int>(Fornecedores.size()) || linha > 255;
}

// Returns the 0-based index of the first entry with that code, or -1.
int TForIte::PosicaoFornecedor(int codigo) const {
  for (size_t i = 0; i < Fornecedores.size(); ++i)
    if (Fornecedores[i]->Codigo == codigo) return static_cast<int>(i);
  return -1;
}

void TForIte::NovaLinhaFornecedor() {
  GradeFor->setRowCount(GradeFor->rowCount() + 1);
  GradeFor->setCurrentCell(GradeFor->rowCount() - 1, 0);
}

// Toggles "*" in the grid's last column. The entry's Excluir flag is set only when the row already
// has an entry; a row without one carries the mark in the grid alone.
void TForIte::MarcaExclusao(QTableWidget* grade) {
  const int r = grade->currentRow();
  if (r < 0) return;
  const int coluna = grade == GradeFor ? 4 : 3;
  const bool marca = Celula(grade, r, coluna) != "*";
  PoeCelula(grade, r, coluna, marca ? "*" : "");
  if (grade == GradeFor && r < static_cast<int>(Fornecedores.size())) Fornecedores[r]->Excluir = marca;
  if (grade == GradeComp && r < static_cast<int>(Componentes.size())) Componentes[r]->Excluir = marca;
}

// Returns true when the key was handled here. Page Down presses BtIte5 only while it is enabled,
// and Ctrl+Delete toggles the row's exclusion mark.
bool TForIte::TeclaGradeFor(QKeyEvent* k) {
  const int r = GradeFor->currentRow(), c = GradeFor->currentColumn();
  if (k->key() == Qt::Key_PageDown) {
    if (BtIte5->isEnabled()) BtIte5->click();
    return true;
  }
  if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
    MarcaExclusao(GradeFor);
    return true;
  }
  if (Enter(k)) {
    TrataEnterFornecedor(c);
    return true;
  }
  if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) {
    // Only code, supplier's code and supplier's description are entered.
    static const int colunas[] = {0, 2, 3};
    // Maps the current column to its slot among 0, 2 and 3, then clamps the move. Example: Right
    // on column 3 gives slot clamp(3, 0, 2) = 2, so the cursor stays on column 3. From the name
    // column, slot 0 is used.
    int i = c == 3 ? 2 : c == 2 ? 1 : 0;
    i = std::clamp(i + (k->key() == Qt::Key_Right ? 1 : -1), 0, 2);
    GradeFor->setCurrentCell(r, colunas[i]);
    return true;
  }
  // Up on the first row is passed to Recua instead of moving the cursor.
  if (k->key() == Qt::Key_Up && r == 0) {
    Recua(GradeFor);
    return true;
  }
  // In the name and exclusion columns, a key that would type text is swallowed. Other keys return
  // false and go on.
  if (r < 0 || (c != 0 && c != 2 && c != 3)) return !k->text().isEmpty();
  const std::string atual = Celula(GradeFor, r, c);
  if (k->key() == Qt::Key_Backspace) {
    if (c == 0 && atual.size() >= 6) return true;
    if (c == 2 && atual.size() >= 20) return true;
    // rtl::Copy counts from 1, so this keeps all but the last character: "123" becomes "12".
    if (!atual.empty()) PoeCelula(GradeFor, r, c, rtl::Copy(atual, 1, rtl::Length(atual) - 1));
    return true;
  }
  if (k->key() == Qt::Key_Delete) {
    PoeCelula(GradeFor, r, c, "");
    return true;
  }
  const QString t = k->text();
  if (t.isEmpty() || !t[0].isPrint()) return false;
  // The code column takes only digits, up to 6 of them. The next two lines cap the other two
  // columns at 20 and 50 characters.
  if (c == 0 && (atual.size() >= 6 || !(t[0] >= '0' && t[0] <= '9'))) return true;
  if (c == 2 && rtl::Length(atual) >= 20) return true;
  if (c == 3 && rtl::Length(atual) >= 50) return true;
  // Typed into the cell itself (no editor), so the grid's rules see every key.
  PoeCelula(GradeFor, r, c, atual + t.toStdString());
  return true;
}

// Does nothing in Consulta mode. Enter moves from column 2 to column 3, and from column 3 to the
// next row's code column.
void TForIte::TrataEnterFornecedor(int coluna) {
  if (Modo == TModo::Consulta) return;
  const int r = GradeFor->currentRow();
  if (r < 0) return;
  if (coluna == 2) {
    GradeFor->setCurrentCell(r, 3);
    return;
  }
  // A new row is added only below a row that already has an entry.
  if (coluna == 3) {
    if (r + 1 < GradeFor->rowCount())
      GradeFor->setCurrentCell(r + 1, 0);
    else if (r >= static_cast<int>(Fornecedores.size()))
      // No supplier on this row yet: a row below it would put the grid's rows
      // and the entries out of step.
      GradeFor->setCurrentCell(r, 0);
    else
      NovaLinhaFornecedor();
    return;
  }
  if (coluna != 0) return;
  // An empty code on a row past the entries ends supplier entry. Example: 2 entries and 3 rows,
  // Enter on row 2: the cursor goes to row 1, the grid shrinks to 2 rows, and focus moves to
  // Cb_Kit.
  const std::string texto = rtl::Trim(Celula(GradeFor, r, 0));
  if (LinhaSemFornecedor(r + 1) && texto.empty()) {
    if (r >= 1) {
      GradeFor->setCurrentCell(r - 1, 0);
      GradeFor->setRowCount(GradeFor->rowCount() - 1);
    }
    Foco(Cb_Kit);
    return;
  }
  // Text that is not a number becomes code 0.
  const int codigo = rtl::StrToIntDef(texto, 0);
  const int k = PosicaoFornecedor(codigo);
  // k == r means the same supplier was entered again on its own row; that is allowed and leaves
  // its entry unchanged.
  if (k >= 0 && k != r) {
    vcl::ShowMessage("Fornecedor já informado na linha " + std::to_string(k + 1));
    return;
  }
  bde::TTable* forn = t_.TbFor;
  if (!forn || !forn->Active()) return;
  forn->SetIndexFieldNames("cod_for");
  bool achou = forn->FindKey({bde::Variant(int64_t{codigo})});
  if (!achou) {
    const std::string escolhido =
        core::EscolheUmaLinha("Seleciona Fornecedor", *forn, {"cod_for", "nom_for"}, {"Código", "Nome"});
    // Runs after the pick list closes. An empty choice leaves the row as typed.
    FormActivate();
    if (escolhido.empty()) return;
    achou = forn->FindKey({bde::Variant(int64_t{rtl::StrToIntDef(escolhido, 0)})});
    if (!achou) return;
  }
  const int cod = static_cast<int>(forn->FieldByName("cod_for")->AsInteger());
  PoeCelula(GradeFor, r, 0, std::to_string(cod));
  PoeCelula(GradeFor, r, 1, forn->FieldByName("nom_for")->AsString());
  // The entry changes only when the code is new to the list. Past the entries, a new entry is
  // appended. Otherwise the row's entry takes the new code with its cost and date reset, and keeps
  // its Numero and CodigoLido so AtualizaFornecedores sees it as another supplier.
  if (k == -1) {
    if (LinhaSemFornecedor(r + 1)) {
      auto f = std::make_unique<TFor>();
      f->Codigo = cod;
      Fornecedores.push_back(std::move(f));
    } else {
      TFor& f = *Fornecedores[r];
      f.Codigo = cod;
      f.Custo = rtl::Currency();
      f.Data = 0;
      f.SemData = false;
      f.Encontrado = true;
    }
  }
  GradeFor->setCurrentCell(r, 2);
}

// Row i of the grid always matches Fornecedores[i], one for each stored row in index order. The
// *Lido fields keep what was shown, so AtualizaFornecedores can write back only what changed.
void TForIte::CarregaFornecedores() {
  ReiniciaGrade(GradeFor);
  Fornecedores.clear();
  bde::TTable* rif = t_.TbRif;
  if (!rif || !rif->Active()) return;
  rif->SetIndexFieldNames("ite_rif");
  if (rif->FindKey({bde::Variant(CodigoInterno)})) {
    if (t_.TbFor && t_.TbFor->Active()) t_.TbFor->SetIndexFieldNames("cod_for");
    int r = 0;
    // The ite_rif index keeps one product's rows together. The loop stops at the first row of
    // another product.
    for (; !rif->Eof() && rif->FieldByName("ite_rif")->AsString() == CodigoInterno; rif->Next()) {
      if (r >= GradeFor->rowCount()) GradeFor->setRowCount(r + 1);
      // A supplier gone from TbFor keeps its row and entry, so rows and
      // entries stay in step and the row is written back as stored.
      const int64_t cod = rif->FieldByName("for_rif")->AsInteger();
      const bool achou = t_.TbFor && t_.TbFor->Active() && t_.TbFor->FindKey({bde::Variant(cod)});
      PoeCelula(GradeFor, r, 0, std::to_string(cod));
      PoeCelula(GradeFor, r, 1, achou ? t_.TbFor->FieldByName("nom_for")->AsString() : kNaoEncontrado);
      PoeCelula(GradeFor, r, 2, rif->FieldByName("cif_rif")->AsString());
      PoeCelula(GradeFor, r, 3, rif->FieldByName("dif_rif")->AsString());
      PoeCelula(GradeFor, r, 4, "");
      auto f = std::make_unique<TFor>();
      f->Codigo = static_cast<int>(cod);
      f->Custo = rif->FieldByName("cus_rif")->AsCurrency();
      // A stored null date is remembered, so it is not written back as a date.
      f->SemData = rif->FieldByName("dat_rif")->IsNull();
      f->Data = f->SemData ? 0 : rif->FieldByName("dat_rif")->AsDateTime();
      f->Encontrado = achou;
      // A nonzero Numero marks a row loaded from the table. GravaFornecedores skips such rows, and
      // AtualizaFornecedores edits them in place.
      f->Numero = static_cast<int>(rif->FieldByName("num_rif")->AsInteger());
      f->CodigoLido = f->Codigo;
      f->CifLido = Celula(GradeFor, r, 2);
      f->DifLido = Celula(GradeFor, r, 3);
      Fornecedores.push_back(std::move(f));
      ++r;
    }
  }
  // Leaves TbRif ordered by num_rif, the order the save's look-ups use.
  rif->SetIndexFieldNames("num_rif");
  GradeFor->setCurrentCell(0, 0);
}

// ---- kit ---------------------------------------------------------------------------

bool TForIte::TeclaGradeComp(QKeyEvent* k) {
  const int r = GradeComp->currentRow(), c = GradeComp->currentColumn();
  if (k->key() == Qt::Key_PageDown) {
    if (BtIte5->isEnabled()) BtIte5->click();
    return true;
  }
  if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
    MarcaExclusao(GradeComp);
    return true;
  }
  if (Enter(k)) {
    TrataEnterComposicao(c);
    return true;
  }
  if (r < 0) return false;
  const std::string atual = Celula(GradeComp, r, c);
  // Description and exclusion columns are read-only: text keys and Delete are swallowed there.
  if (c == 1 || c == 3) return !k->text().isEmpty() || k->key() == Qt::Key_Delete;
  if (k->key() == Qt::Key_Delete) {
    PoeCelula(GradeComp, r, c, "");
    return true;
  }
  if (k->key() == Qt::Key_Backspace) {
    if (c == 0 && rtl::Length(rtl::Trim(atual)) > 12) return true;
    if (!atual.empty()) PoeCelula(GradeComp, r, c, rtl::Copy(atual, 1, rtl::Length(atual) - 1));
    return true;
  }
  const QString t = k->text();
  if (t.isEmpty() || !t[0].isPrint()) return false;
  if (c == 0) {
    // Once the trimmed code passes 12 characters, further keys are ignored. Typed letters are
    // upper-cased.
    if (rtl::Length(rtl::Trim(atual)) > 12) return true;
    PoeCelula(GradeComp, r, c, atual + t.toUpper().toStdString());
    return true;
  }
  // The quantity takes digits, comma and period, up to 10 trimmed characters. tavro::Numerico
  // decides what to append, and a returned 0 appends nothing.
  if (c == 2) {
    const char ch = t[0].toLatin1();
    if (!((ch >= '0' && ch <= '9') || ch == ',' || ch == '.')) return true;
    if (rtl::Length(rtl::Trim(atual)) >= 10) return true;
    const char r2 = tavro::Numerico(atual, ch, 2);
    if (r2 != 0) PoeCelula(GradeComp, r, c, atual + std::string(1, r2));
    return true;
  }
  return false;
}

void TForIte::TrataEnterComposicao(int coluna) {
  if (Modo == TModo::Consulta) return;
  const int r = GradeComp->currentRow();
  if (r < 0) return;
  // Enter on the description is handled as if it were pressed on the quantity.
  if (coluna == 1) {
    GradeComp->setCurrentCell(r, 2);
    coluna = 2;
  }
  if (coluna == 2 || coluna == 3) {
    if (r + 1 < GradeComp->rowCount()) {
      GradeComp->setCurrentCell(r + 1, 0);
      return;
    }
    rtl::Currency q;
    // A row is added below the last one only when that row has an entry and a quantity greater
    // than zero, so "0,00" adds none.
    if (r < static_cast<int>(Componentes.size()) && LeNumero(Celula(GradeComp, r, 2), q) && q > rtl::Currency()) {
      GradeComp->setRowCount(GradeComp->rowCount() + 1);
      GradeComp->setCurrentCell(r + 1, 0);
    }
    return;
  }
  // An empty code ends kit entry. The cursor goes back a row; a lone row has its other cells
  // cleared. The last row is removed only when the grid has more rows than entries.
  const std::string codigo = rtl::Trim(Celula(GradeComp, r, 0));
  if (codigo.empty()) {
    // The kit's entry ends; the long description follows.
    int atual = r;
    if (r >= 1) {
      atual = r - 1;
      GradeComp->setCurrentCell(atual, 0);
    }
    if (GradeComp->rowCount() < 2) {
      for (int c = 1; c < 4; ++c) PoeCelula(GradeComp, atual, c, "");
    } else if (GradeComp->rowCount() > static_cast<int>(Componentes.size())) {
      // Only a new row goes: the save reads each component's quantity from
      // its own row.
      GradeComp->setRowCount(GradeComp->rowCount() - 1);
    }
    DescricaoLongaComPaineis();
    return;
  }
  // Components among simple products only: a kit is never one.
  bde::TTable& p = v_->consulta;
  if (!p.Active()) return;
  p.Refresh();
  p.SetFilter("tip_ite = '1'");
  p.SetFiltered(true);
  bool achou = false;
  for (const char* campo : {"cdr_ite", "cdb_ite", "cdi_ite"})
    if ((achou = p.Locate(campo, bde::Variant(codigo)))) break;
  if (!achou) {
    p.SetIndexFieldNames("");
    const std::string escolhido =
        core::EscolheUmaLinha("Seleciona Produto", p, {"cdr_ite", "nom_ite"}, {"Código", "Descrição"});
    FormActivate();
    // The chosen value is looked up as an internal code.
    achou = !escolhido.empty() && p.Locate("cdi_ite", bde::Variant(escolhido));
  }
  // Read before the filter is turned off, while the cursor stands on the match.
  const std::string cdi = achou ? p.FieldByName("cdi_ite")->AsString() : "";
  const std::string cdr = achou ? p.FieldByName("cdr_ite")->AsString() : "";
  const std::string nome = achou ? p.FieldByName("nom_ite")->AsString() : "";
  p.SetFiltered(false);
  p.SetFilter("");
  if (!achou) {
    vcl::ShowMessage("Produto não encontrado!");
    PoeCelula(GradeComp, r, 0, "");
    return;
  }
  if (Modo == TModo::Alteracao && cdi == CodigoInterno) {
    vcl::ShowMessage("Atenção. O produto não pode ser componente do próprio kit!");
    PoeCelula(GradeComp, r, 0, "");
    return;
  }
  // A duplicate leaves the typed code in the cell, unlike the two refusals above.
  for (size_t i = 0; i < Componentes.size(); ++i)
    if (static_cast<int>(i) != r && Componentes[i]->Codigo == cdi) {
      vcl::ShowMessage("Atenção. Produto já informado na linha " + std::to_string(i + 1) + "!");
      return;
    }
  PoeCelula(GradeComp, r, 1, nome);
  // The grid shows the reduced code, while the entry keeps the internal code.
  PoeCelula(GradeComp, r, 0, cdr);
  // Replacing a code keeps the entry's Numero and CodigoLido, so AtualizaComposicao sees the
  // change.
  if (r >= static_cast<int>(Componentes.size())) {
    auto f = std::make_unique<TFilho>();
    f->Codigo = cdi;
    Componentes.push_back(std::move(f));
  } else {
    Componentes[r]->Codigo = cdi;
  }
  GradeComp->setCurrentCell(r, 2);
}

// Mirrors CarregaFornecedores: one row and one entry per stored row. Mostrada keeps the formatted
// quantity, so LeValores can tell whether it was edited.
void TForIte::CarregaComposicao() {
  ReiniciaGrade(GradeComp);
  Componentes.clear();
  bde::TTable* cit = t_.TbCit;
  bde::TTable& p = v_->consulta;
  if (!cit || !cit->Active() || !p.Active()) return;
  cit->SetIndexFieldNames("cip_cit");
  if (!cit->FindKey({bde::Variant(CodigoInterno)})) return;
  int r = 0;
  // A stored parent code matches when its upper-cased form equals CodigoInterno.
  for (; !cit->Eof() && rtl::UpperCase(cit->FieldByName("cip_cit")->AsString()) == CodigoInterno; cit->Next()) {
    if (r >= GradeComp->rowCount()) GradeComp->setRowCount(r + 1);
    const std::string filho = cit->FieldByName("cif_cit")->AsString();
    // A vanished component keeps its row and quantity, written back as stored.
    const bool achou = p.Locate("cdi_ite", bde::Variant(filho));
    // A component missing from consulta shows its internal code, with kNaoEncontrado as its
    // description.
    PoeCelula(GradeComp, r, 0, achou ? p.FieldByName("cdr_ite")->AsString() : filho);
    PoeCelula(GradeComp, r, 1, achou ? p.FieldByName("nom_ite")->AsString() : kNaoEncontrado);
    const std::string quantidade = rtl::FormatFloat("#,0.00", cit->FieldByName("qtd_cit")->AsFloat());
    PoeCelula(GradeComp, r, 2, quantidade);
    PoeCelula(GradeComp, r, 3, "");
    auto f = std::make_unique<TFilho>();
    f->Codigo = filho;
    // A nonzero Numero marks a stored row, which GravaComposicao skips.
    f->Numero = static_cast<int>(cit->FieldByName("num_cit")->AsInteger());
    f->Mostrada = quantidade;
    f->CodigoLido = filho;
    Componentes.push_back(std::move(f));
    ++r;
  }
  GradeComp->setCurrentCell(0, 0);
}

}  // namespace produtos
