#pragma once
// TTabPadroes: the tables that belong to no company (companies, operators,
// operator log, access levels, modules, accountants, natures of operation,
// tax models, tax situations, the data dictionary and structure versions).
#include <string>

#include "platform/bde/query.h"
#include "platform/bde/table.h"

namespace core {

class TTabPadroes {
 public:
  TTabPadroes();  // creates the components; TabPadroesCreate does the work
  ~TTabPadroes();
  TTabPadroes(const TTabPadroes&) = delete;
  TTabPadroes& operator=(const TTabPadroes&) = delete;

  bde::TTable TbEmp, TbOpr, TbCtd, TbNiv, TbNat, TbStr, TbMod, TbMte, TbMted, TbVerEstru, TbOprLog, TbOprLog1, TbStrD,
      TbSt;
  bde::TQuery QDesCampo;

  // The creation: data folder, dictionary, structure checks, openings, the
  // default operator. A failed step requests the end and stops.
  void TabPadroesCreate();
  void TbEmpAfterOpen();

  // A couple (TbNoivos of the company), a fiscal classification (TbCla of the
  // company) or a tax model (TbMte) by name or code; when none matches, the
  // pick list near the text. True leaves the table on the row.
  bool LocalizaNoivos(const std::string& texto);
  bool LocalizaClassificacao(const std::string& texto);
  bool LocalizaModeloTributario(const std::string& texto);
  void LeCasasDecimais();

  // The component of that name (ignoring case); null when none.
  bde::TTable* Componente(const std::string& nome);
};

// The module of the run; null before it is created.
extern TTabPadroes* TabPadroes;

// Decimal places of the current company (LeCasasDecimais).
extern uint8_t CasasDecimaisQuantidade;
extern uint8_t CasasDecimaisValor;
// The program's version text, formed at the module's creation.
extern std::string VersaoPrograma;

// True when the folder exists and a probe file can be created in it and
// deleted. The probe's name is unique to this process and created
// exclusively, so stations starting at once do not meet.
bool TestaDiretorioGravavel(const std::string& pasta);
// The probe itself is Ganchos.SondaGravavel when set.

// The default operator's word (name and password) when the operator table is
// empty: program INI CONFIG/OPERADOR_PADRAO.
std::string PalavraOperadorPadrao();

}  // namespace core
