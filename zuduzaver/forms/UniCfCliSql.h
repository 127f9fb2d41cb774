#pragma once
// The customer listing's query: from the options of the form to the lines of
// the customer query and of the two item queries, with every value the user
// typed or chose bound as a parameter.
#include <string>
#include <vector>

#include "platform/bde/field.h"

namespace bde {
class TQuery;
}

namespace zz {

// The options page, as the run reads it.
struct OpcoesCli {
  int modelo = 0;  // Rd_Tipo
  int ordem = 0;   // Rg_Ordem
  bool listaProd = false, listaServ = false, selecProd = false, selecServ = false;
  bool selCli = false, selVen = false;
  std::vector<std::string> clientes, vendedores, produtos, servicos;  // chosen keys
  // Types of the key fields (the first field of each host table).
  bde::TFieldType tipoCliente = bde::TFieldType::ftInteger;
  bde::TFieldType tipoVendedor = bde::TFieldType::ftInteger;
  bde::TFieldType tipoProduto = bde::TFieldType::ftString;
  std::string dia1, mes1, ano1, dia2, mes2, ano2;
  std::vector<std::string> situacoes;  // ticked names, in list order
  std::string municipio, estado, bairro, rota, limiteCredito;
  bool filtro1Visivel = false, filtro2Visivel = false;
  std::string filtro1, filtro2;
  int m01 = 0, m02 = 0;  // complementary field of each filter (M01_tit, M02_tit)
};

enum class FormaCli { Nenhuma, Simples, AmbasListas, SelecaoProdutos, SelecaoServicos, TodasCompras };

struct ParamCli {
  std::string nome;
  bde::TFieldType tipo;  // ftString, ftInteger, ftFloat or ftDateTime
  bde::Variant valor;    // a date is its TDateTime (double)
  bool operator==(const ParamCli&) const = default;
};

struct ConsultaCli {
  FormaCli forma = FormaCli::Nenhuma;
  std::vector<std::string> cli;  // QueryCli
  std::vector<ParamCli> params;
  // QProdutos and QServicos; empty when they keep their previous text.
  std::vector<std::string> produtos, servicos;
  // Not empty: a value that is no number where the query wants one; the run
  // fails as a failed open would, with this text.
  std::string erro;
};

FormaCli EscolheFormaCli(const OpcoesCli& o);

// Throws rtl::EConvertError when a whole date typed is no calendar date.
ConsultaCli MontaConsultaCli(const OpcoesCli& o);

// The lines and parameters of `lines`/`params` into a closed query.
void AplicaSQL(bde::TQuery& q, const std::vector<std::string>& lines, const std::vector<ParamCli>& params = {});

// "1500", "-3", "1500.50": what the query reads as a number.
bool NumeroSQL(const std::string& text);

}  // namespace zz
