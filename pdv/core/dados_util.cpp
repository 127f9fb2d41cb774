/*
 * Data helpers built on TabPadroes' company and operator tables and on the session values
 * DiretorioEmpresa, CaminhoBase and OperadorLogado. ReposicionaEmpresa derives the company code
 * from the folder name. LocalizaOperadorLogado is shared by the operator repositioning and the
 * icon lookup, so both leave TbOpr on the logged operator. The backup check and the SQL log work
 * on files in the base and company folders.
 */
#include "pdv/core/dados_util.h"

#include <fstream>

#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabpadroes.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace core {

bool ReposicionaEmpresa() {
  bde::TTable& t = TabPadroes->TbEmp;
  const std::string pasta = rtl::ExcluiBarra(DiretorioEmpresa);
  // The code is taken from the folder name without its final separator. For example, ".../Emp001/"
  // gives "001" and so 1. A shorter name or one with non-digits gives 0.
  const int codigo = pasta.size() >= 3 ? rtl::StrToIntDef(pasta.substr(pasta.size() - 3), 0) : 0;
  // Open and at rest, the table is searched where it stands: the search reads
  // the row again when another station changed the table since (the engine's
  // change count), so changed flags are seen without closing and opening it.
  if (codigo != 0 && t.Active() && t.State() == bde::TDataSetState::dsBrowse &&
      t.Locate("cod_emp", bde::Variant(int64_t{codigo})))
    return true;
  // When the fast search cannot be used or fails, the table is reopened so it reads current data
  // from the start.
  t.Close();
  t.Open();
  if (codigo == 0) return false;
  // A freshly opened table often already stands on the wanted company, which spares the index
  // change and the search.
  if (!t.IsEmpty() && t.FieldByName("cod_emp")->AsInteger() == codigo) return true;
  t.SetIndexFieldNames("cod_emp");
  return t.Locate("cod_emp", bde::Variant(int64_t{codigo}));
}

namespace {
bool LocalizaOperadorLogado() {
  bde::TTable& t = TabPadroes->TbOpr;
  // The index covers both fields that Locate matches.
  t.SetIndexFieldNames("nom_opr;sen_opr");
  return t.Locate("nom_opr;sen_opr", {bde::Variant(OperadorLogado.Nome), bde::Variant(OperadorLogado.Senha)});
}
}  // namespace

bool ReposicionaOperador() {
  if (LocalizaOperadorLogado()) return true;
  vcl::ShowMessage("Operador não encontrado : " + OperadorLogado.Nome);
  return false;
}

bool TestaBackup() {
  if (rtl::FileExists(CaminhoBase + "Tabelas/Trava.bkp") ||
      (!DiretorioEmpresa.empty() && rtl::FileExists(DiretorioEmpresa + "/Trava.bkp"))) {
    vcl::MessageDlg("Backup está sendo processado. Acesso não disponível!", vcl::DlgType::Warning, vcl::DlgButtons::OK);
    return true;
  }
  return false;
}

void GravaErroSQL(const bde::TQuery& consulta, const std::string& form) {
  // Truncated on each call, so only the last failed query is kept. Binary mode writes "\r\n"
  // exactly as given.
  std::ofstream out(rtl::ResolveForCreate(DiretorioEmpresa + "/ErrosSQL.txt"), std::ios::binary | std::ios::trunc);
  // A file that cannot be created is silently skipped.
  if (!out) return;
  out << "Consulta  : " << consulta.Name << "\r\n"
      << "Form      : " << form << "\r\n"
      << "Data/Hora : " << rtl::DateTimeToStr(rtl::Now()) << "\r\n"
      << "Operador  : " << OperadorLogado.Nome << "\r\n"
      << "Texto SQL :"
      << "\r\n"
      << "\r\n"
      << consulta.SQL.Text();
}

std::string IconeOperador(const std::string& chave) {
  if (!LocalizaOperadorLogado()) {
    vcl::MessageDlg("Operador não encontrado:" + OperadorLogado.Nome + "\r\n" + "Processo cancelado.",
                    vcl::DlgType::Error, vcl::DlgButtons::OK);
    return "";
  }
  bde::TTable& t = TabPadroes->TbOpr;
  // A picture is looked up only when cit_opr is "S".
  if (t.FieldByName("cit_opr")->AsString() != "S") return "";
  const std::string arquivo = t.FieldByName("tem_opr")->AsString();
  // Both the settings file name and the picture name must be plain file names, so every path stays
  // below the program folder.
  if (!rtl::IsPlainFileName(arquivo)) return "";
  const std::string valor = ini::TIniFile(PastaPrograma() + arquivo).ReadString("Icones", chave, "");
  if (!rtl::IsPlainFileName(valor)) return "";
  const std::string figura = PastaPrograma() + "Bitmaps/" + valor;
  // A named picture that does not exist also gives an empty result.
  return rtl::FileExists(figura) ? figura : "";
}

}  // namespace core
