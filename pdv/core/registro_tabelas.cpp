/*
 * Keeps one registry entry per form and requested table. A table opens only when no entry yet
 * names its component, and closes only when the last form holding it gives it back. Opening pushes
 * an hourglass and unwinds the cursor stack to the depth it found, on success and on failure
 * alike.
 */
#include "pdv/core/registro_tabelas.h"

#include <exception>

#include "pdv/core/dicionario.h"
#include "pdv/core/status.h"
#include "pdv/core/tavro_calls.h"
#include "platform/bde/table.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/cursors.h"

namespace core {

std::vector<std::unique_ptr<TInfo>> lstInfo;

namespace {
// Matches by component pointer only; the form does not matter here.
bool Registrada(const bde::TTable* t) {
  for (const auto& i : lstInfo)
    if (i->tabela == t) return true;
  return false;
}
}  // namespace

bool AbreTabelasForm(const std::string& form, const TListaTabelas& pedidos) {
  const int nivel = vcl::cursorDepth();
  vcl::pushHourglass();
  try {
    for (const auto& p : pedidos) {
      if (!Registrada(p->tabela)) {
        MostraStatus("Abrindo " + TituloComponenteTabela(*p->tabela));
        p->tabela->Close();
        p->tabela->TableName = p->TableName;
        p->tabela->DatabaseName = p->DatabaseName;
        p->tabela->Open();
        MostraStatus("");
      }
      // Added even when the table was already open, so each form holding it has its own entry; the
      // same form asking twice gets two entries.
      lstInfo.push_back(std::make_unique<TInfo>(TInfo{p->tabela, form}));
    }
  } catch (const std::exception& e) {
    while (vcl::cursorDepth() > nivel) vcl::popCursor();
    TrataErro("Não foi possível abrir tabelas para o form  " + form, e);
    MostraStatus("");
    return false;
  }
  MostraStatus("");
  while (vcl::cursorDepth() > nivel) vcl::popCursor();
  return true;
}

bool FechaTabelasForm(const std::string& form) {
  if (lstInfo.empty()) return true;
  vcl::HourglassCursor ampulheta;
  bool ok = true;
  try {
    for (const auto& i : lstInfo) {
      if (!rtl::SameText(i->form, form)) continue;
      bool outra = false;
      for (const auto& j : lstInfo)
        if (j->tabela == i->tabela && !rtl::SameText(j->form, form)) outra = true;
      // Any entry of another form for the same component keeps the table open.
      if (!outra) i->tabela->Close();
    }
  } catch (const std::exception& e) {
    TrataErro("Não foi possível fechar tabelas para o form " + form, e);
    ok = false;
  }
  // Entries are removed even after a failed close, so the registry forgets the form either way.
  std::erase_if(lstInfo, [&](const auto& i) { return rtl::SameText(i->form, form); });
  return ok;
}

void LiberaListaTabelas(TListaTabelas& pedidos) { pedidos.clear(); }

void LiberaRegistroTabelas() { lstInfo.clear(); }

}  // namespace core
