/*
 * Builds the customer listing's SQL text and its typed named parameters from the form's options,
 * then loads both into a query. EscolheFormaCli picks a shape from the product and service
 * checkboxes and their selections. MontaConsultaCli writes that shape's SELECT, FROM and WHERE
 * through a Montador, which appends lines and parameters to one ConsultaCli. It then adds the
 * shared AND filters and the ORDER BY. AplicaSQL replaces the query's text and binds each
 * parameter by name, so every parameter name must appear as ":name" in the lines.
 */
#include "zuduzaver/forms/UniCfCliSql.h"

#include <charconv>
#include <cstdio>

#include "platform/bde/query.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"

namespace zz {

namespace {

using bde::TFieldType;

// DISTINCT collapses the repeated customer rows that joining from TBPCLI produces; unlike the
// fallback select in AmbasListas, this column list has no CDI_CLI.
const char* const kSelectSemCdi =
    "SELECT DISTINCT(COD_CLI), NOM_CLI,END_CLI,CGC_CLI,INS_CLI,CPF_CLI,NUM_CLI,COM_CLI,BAI_CLI,CID_CLI,UF_CLI,"
    "CEP_CLI,CAD_CLI,SAC_CLI,ANI_CLI,LCM_CLI,LCU_CLI,TEL_CLI,FAX_CLI,CON_CLI,SIT_CLI,ROT_CLI,ATU_CLI,EMA_CLI";
// Starting from TBPCLI keeps only customers with TBPCLI rows; unmatched rows get a null COD_CLI,
// which each shape's COD_CLI IS NOT NULL removes.
const char* const kFromCompras = "FROM TBPCLI LEFT JOIN TBCLI ON TBPCLI.CLI_PCLI = TBCLI.COD_CLI";

// The query's number syntax: a point before the decimals, whatever the
// program's own settings.
bool NumeroPonto(const std::string& text, double& out) {
  // NumeroSQL runs first so that forms from_chars would accept, such as "1e5" or "inf", are
  // refused; "1,5" is refused too.
  if (!NumeroSQL(text)) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be consumed: "12.5" gives 12.5, while a trailing character fails.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Blank or non-numeric text gives 0, so a date part like "ab" binds 0 instead of raising an error.
int Inteiro(const std::string& text) {
  int v = 0;
  return rtl::TryStrToInt(rtl::Trim(text), v) ? v : 0;
}

// Lines go to c.cli and parameters to c.params in call order; a parameter's name must match a
// ":name" written into some line.
struct Montador {
  ConsultaCli& c;
  void linha(std::string l) { c.cli.push_back(std::move(l)); }
  void texto(const std::string& nome, const std::string& v) { c.params.push_back({nome, TFieldType::ftString, v}); }
  void inteiro(const std::string& nome, int64_t v) { c.params.push_back({nome, TFieldType::ftInteger, v}); }
  void numero(const std::string& nome, double v) { c.params.push_back({nome, TFieldType::ftFloat, v}); }
  void data(const std::string& nome, const std::string& text) {
    c.params.push_back({nome, TFieldType::ftDateTime, rtl::StrToDate(text)});
  }
  // A key binds with the type of its key field.
  void chave(const std::string& nome, const std::string& v, TFieldType tipo) {
    // Integer key types with integer text bind as integers, for example "12" as 12; other numeric
    // types with point syntax bind as floats; anything else binds as the untrimmed string.
    long long n = 0;
    double d = 0;
    if ((tipo == TFieldType::ftSmallint || tipo == TFieldType::ftInteger || tipo == TFieldType::ftAutoInc) &&
        rtl::TryStrToInt64(rtl::Trim(v), n))
      inteiro(nome, n);
    else if (bde::IsNumericType(tipo) && NumeroPonto(rtl::Trim(v), d))
      numero(nome, d);
    else
      texto(nome, v);
  }
  // ":Cliente1, :Cliente2" with a parameter per key.
  std::string lista(const std::string& prefixo, const std::vector<std::string>& keys, TFieldType tipo,
                    const char* sep = ", ") {
    // Names count from 1: prefix "Produto" with keys {"7","9"} gives ":Produto1, :Produto2" and
    // two parameters; an empty key list gives an empty string.
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string nome = prefixo + std::to_string(i + 1);
      if (i) out += sep;
      out += ":" + nome;
      chave(nome, keys[i], tipo);
    }
    return out;
  }
  // A value the query compares as a number.
  void valorNumerico(const std::string& nome, const std::string& text, const std::string& campo) {
    const std::string t = rtl::Trim(text);
    double v = 0;
    // On bad text no parameter is added, and only the first such message is kept in c.erro.
    if (NumeroPonto(t, v)) {
      numero(nome, v);
    } else if (c.erro.empty()) {
      c.erro = campo + ": \"" + text + "\" não é um número válido";
    }
  }
};

void FiltroData(const OpcoesCli& o, Montador& m) {
  // The column comes from the model: 1 uses Ani_cli, 3 uses Atu_cli, and any other model (5 from
  // the caller) uses Cad_cli. Branches depend only on which fields are non-empty, never on their
  // validity.
  const char* coluna = o.modelo == 1 ? "Ani_cli" : o.modelo == 3 ? "Atu_cli" : "Cad_cli";
  const std::string col = coluna;
  auto ext = [&](const char* parte) { return "extract(" + std::string(parte) + " from " + col + ")"; };
  const bool d1 = !o.dia1.empty(), m1 = !o.mes1.empty(), y1 = !o.ano1.empty();
  const bool d2 = !o.dia2.empty(), m2 = !o.mes2.empty(), y2 = !o.ano2.empty();
  // Without a second date the filter is an equality; for example, a month1 of "3" alone gives
  // extract(month from col)=:Mes1 with 3 bound.
  if (!d2 && !m2 && !y2) {
    if (d1 && m1 && y1) {
      m.linha("and (" + col + " =:Data1) ");
      m.data("Data1", o.dia1 + "/" + o.mes1 + "/" + o.ano1);
    } else if (d1 && !m1 && !y1) {
      m.linha("and " + ext("day") + "=:DiaAni1 ");
      m.inteiro("DiaAni1", Inteiro(o.dia1));
    } else if (!d1 && m1 && !y1) {
      m.linha("and " + ext("month") + "=:Mes1 ");
      m.inteiro("Mes1", Inteiro(o.mes1));
    } else if (!d1 && !m1 && y1) {
      m.linha("and " + ext("Year") + "=:Ano1 ");
      m.inteiro("Ano1", Inteiro(o.ano1));
    } else {
      // Two parts: each its own line, the larger part first.
      auto igual = [&](const char* parte, const char* nome, const std::string& v) {
        m.linha("and " + ext(parte) + "=:" + nome + " ");
        m.inteiro(nome, Inteiro(v));
      };
      // With two parts given, for example month and day, the lines come out in year, month, day
      // order; the single-day case above uses the name DiaAni1, not Dia1.
      if (y1) igual("year", "Ano1", o.ano1);
      if (m1) igual("month", "Mes1", o.mes1);
      if (d1) igual("day", "Dia1", o.dia1);
    }
    return;
  }
  // An inclusive range on a single date part, bound from the first and second values.
  auto faixa = [&](const char* parte, const char* nome, const std::string& a, const std::string& b) {
    m.linha("and " + ext(parte) + ">=:" + nome + "1 ");
    m.linha("and " + ext(parte) + "<=:" + nome + "2 ");
    m.inteiro(std::string(nome) + "1", Inteiro(a));
    m.inteiro(std::string(nome) + "2", Inteiro(b));
  };
  // Two parts of a date compare as one key, so a range may cross a month or
  // a year end.
  auto chave = [&](const char* alta, const char* baixa, const char* nome, int a, int b) {
    const std::string expr = "(" + ext(alta) + "*100+" + ext(baixa);
    m.linha("and " + expr + " >=:" + nome + "1) ");
    m.linha("and " + expr + " <=:" + nome + "2) ");
    m.inteiro(std::string(nome) + "1", a);
    m.inteiro(std::string(nome) + "2", b);
  };
  // The branch is chosen only by which second-date parts are filled; the first-date parts are read
  // as they stand.
  if (d2 && m2 && y2) {
    m.linha("and (" + col + " >=:Data1) ");
    m.linha("and (" + col + " <=:Data2) ");
    m.data("Data1", o.dia1 + "/" + o.mes1 + "/" + o.ano1);
    m.data("Data2", o.dia2 + "/" + o.mes2 + "/" + o.ano2);
  } else if (d2 && !m2 && !y2) {
    faixa("day", "DiaAni", o.dia1, o.dia2);
  } else if (!d2 && m2 && !y2) {
    faixa("month", "MesAni", o.mes1, o.mes2);
  } else if (!d2 && !m2 && y2) {
    faixa("year", "AnoAni", o.ano1, o.ano2);
  } else if (d2 && m2) {
    // From 15/3 to 10/4 the keys are 315 and 410, so 31/3 gives 331 and falls inside.
    chave("month", "day", "MesDia", Inteiro(o.mes1) * 100 + Inteiro(o.dia1), Inteiro(o.mes2) * 100 + Inteiro(o.dia2));
  } else if (d2 && y2) {
    // Day and year without a month become two independent ranges, not one combined key.
    faixa("year", "AnoAni", o.ano1, o.ano2);
    faixa("day", "DiaAni", o.dia1, o.dia2);
  } else {
    // The remaining case is month plus year: 11/2020 to 2/2021 gives 202011 to 202102.
    chave("year", "month", "AnoMes", Inteiro(o.ano1) * 100 + Inteiro(o.mes1), Inteiro(o.ano2) * 100 + Inteiro(o.mes2));
  }
}

void FiltroComplementar(Montador& m, bool visivel, const std::string& valor, int numero, const char* nome) {
  // Field numbers from 0 to 10 are allowed; for example, 3 gives "C03_CLI". Fields 9 and 10 must
  // hold numbers, while the others bind as text.
  if (!visivel || valor.empty() || numero < 0 || numero > 10) return;
  char campo[16];
  std::snprintf(campo, sizeof campo, "C%02d_CLI", numero);
  m.linha(std::string("AND ") + campo + " = :" + nome);
  if (numero >= 9)
    m.valorNumerico(nome, valor, campo);
  else
    m.texto(nome, valor);
}

// Item lines per customer filter on :COD_CLI, which is not added to ConsultaCli's params. The
// ambas form quotes the type with double quotes, the other form with single quotes.
std::vector<std::string> LinhasItens(const char* tipo, bool ambas) {
  std::vector<std::string> l{"SELECT TBITE.CDR_ITE, TBITE.NOM_ITE, TBPCLI.DAT_PCLI,TBITE.TIP_ITE",
                             "FROM TBPCLI LEFT JOIN TBITE ON TBPCLI.PRO_PCLI = TBITE.CDI_ITE"};
  if (ambas)
    l.push_back(std::string("WHERE (TBPCLI.CLI_PCLI = :COD_CLI)AND(TBITE.TIP_ITE = \"") + tipo + "\")");
  else
    l.push_back(std::string("WHERE (TBPCLI.CLI_PCLI = :COD_CLI)AND(TBITE.TIP_ITE='") + tipo + "')");
  l.push_back("ORDER BY NOM_ITE");
  return l;
}

}  // namespace

// Accepts an optional leading minus, digits, at most one point and at least one digit: "-.5"
// passes, while ".", "1.2.3" and "" fail. A second point makes ++pontos equal 2 and falls through
// to false.
bool NumeroSQL(const std::string& text) {
  size_t i = 0, digitos = 0, pontos = 0;
  if (i < text.size() && text[i] == '-') ++i;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9')
      ++digitos;
    else if (text[i] == '.' && ++pontos == 1)
      continue;
    else
      return false;
  }
  return digitos > 0;
}

// Nenhuma arises only when a selection is ticked but its list is empty; Executa then reports that
// nothing should run.
FormaCli EscolheFormaCli(const OpcoesCli& o) {
  if (!o.listaProd && !o.listaServ) return FormaCli::Simples;
  if (o.listaProd && o.listaServ) return FormaCli::AmbasListas;
  if (o.listaProd) {
    if (!o.selecProd) return FormaCli::TodasCompras;
    return o.produtos.empty() ? FormaCli::Nenhuma : FormaCli::SelecaoProdutos;
  }
  if (!o.selecServ) return FormaCli::TodasCompras;
  return o.servicos.empty() ? FormaCli::Nenhuma : FormaCli::SelecaoServicos;
}

ConsultaCli MontaConsultaCli(const OpcoesCli& o) {
  ConsultaCli c;
  c.forma = EscolheFormaCli(o);
  // Nenhuma leaves the lines and parameters empty.
  if (c.forma == FormaCli::Nenhuma) return c;
  Montador m{c};
  switch (c.forma) {
    case FormaCli::Simples:
      m.linha("SELECT *");
      m.linha("FROM (TBCLI  CLIENTES LEFT JOIN");
      m.linha("      TBCLI2 CLIENTES2 ON (CLIENTES.COD_CLI = CLIENTES2.COD_CLI)) LEFT JOIN ");
      m.linha("      TBVEN VENDEDOR ON (CLIENTES.VEN_CLI = VENDEDOR.COD_VEN) ");
      m.linha("WHERE CLIENTES.COD_CLI IS NOT NULL");
      // Only models 1, 3 and 5 get a date filter, and only in the simple shape.
      if (o.modelo == 1 || o.modelo == 3 || o.modelo == 5) FiltroData(o, m);
      break;
    case FormaCli::AmbasListas:
      c.produtos = LinhasItens("1", true);
      c.servicos = LinhasItens("3", true);
      // Both lists must be non-empty to filter; otherwise every purchasing customer is listed.
      // Both lists bind with tipoProduto.
      if (!o.produtos.empty() && !o.servicos.empty()) {
        m.linha(kSelectSemCdi);
        m.linha(kFromCompras);
        std::string in = m.lista("Produto", o.produtos, o.tipoProduto);
        in += "," + m.lista("Servico", o.servicos, o.tipoProduto);
        m.linha("WHERE ( PRO_PCLI IN (" + in + ")" + ")");
        m.linha("AND COD_CLI IS NOT NULL");
      } else {
        m.linha(
            "SELECT DISTINCT(COD_CLI), CDI_CLI, NOM_CLI,END_CLI,CGC_CLI,INS_CLI,CPF_CLI,NUM_CLI,COM_CLI,BAI_CLI,"
            "CID_CLI,UF_CLI,CEP_CLI,CAD_CLI,SAC_CLI,ANI_CLI,LCM_CLI,LCU_CLI,TEL_CLI,FAX_CLI,CON_CLI,SIT_CLI,"
            "ROT_CLI,ATU_CLI,EMA_CLI");
        m.linha("FROM \"TBPCLI.DB\" PCLI LEFT JOIN \"TBCLI.DB\" CLI ON PCLI.CLI_PCLI = CLI.COD_CLI");
        m.linha("WHERE COD_CLI IS NOT NULL");
      }
      break;
    case FormaCli::SelecaoProdutos:
    case FormaCli::SelecaoServicos: {
      c.produtos = LinhasItens("1", false);
      c.servicos = LinhasItens("3", false);
      const bool prod = c.forma == FormaCli::SelecaoProdutos;
      m.linha(kSelectSemCdi);
      m.linha(kFromCompras);
      const std::string in =
          prod ? m.lista("Produto", o.produtos, o.tipoProduto) : m.lista("Servico", o.servicos, o.tipoProduto);
      m.linha("WHERE ( PRO_PCLI IN (" + in + ")" + ")");
      m.linha("AND (COD_CLI IS NOT NULL)");
      break;
    }
    case FormaCli::TodasCompras:
      c.produtos = LinhasItens("1", false);
      c.servicos = LinhasItens("3", false);
      m.linha(kSelectSemCdi);
      m.linha(kFromCompras);
      m.linha("WHERE COD_CLI IS NOT NULL");
      break;
    case FormaCli::Nenhuma:
      break;
  }

  // Every shape already ends with a WHERE, so the shared filters below can all start with AND.
  if (!o.situacoes.empty()) {
    std::string in;
    for (size_t i = 0; i < o.situacoes.size(); ++i) {
      const std::string nome = "Situacao" + std::to_string(i + 1);
      if (i) in += ",";
      in += ":" + nome;
      m.texto(nome, o.situacoes[i]);
    }
    m.linha("AND SIT_CLI IN (" + in + ")");
  }
  // The entries hold references to o's strings; an empty value adds no line.
  const struct {
    const std::string& valor;
    const char* coluna;
    const char* nome;
  } textos[] = {{o.municipio, "CID_CLI", "Municipio"},
                {o.estado, "UF_CLI", "Estado"},
                {o.bairro, "BAI_CLI", "Bairro"},
                {o.rota, "ROT_CLI", "Rota"}};
  for (const auto& t : textos) {
    if (t.valor.empty()) continue;
    m.linha(std::string("AND (") + t.coluna + " = :" + t.nome + ")");
    m.texto(t.nome, t.valor);
  }
  if (!o.limiteCredito.empty()) {
    m.linha("AND (LCM_CLI <= :LimiteCredito)");
    m.valorNumerico("LimiteCredito", o.limiteCredito, "Limite de Crédito (LCM_CLI)");
  }
  FiltroComplementar(m, o.filtro1Visivel, o.filtro1, o.m01, "Filtro1");
  FiltroComplementar(m, o.filtro2Visivel, o.filtro2, o.m02, "Filtro2");
  if (o.selCli && !o.clientes.empty())
    m.linha("AND COD_CLI IN (" + m.lista("Cliente", o.clientes, o.tipoCliente) + ")");
  // Only the simple shape joins TBVEN, so the seller filter and the COD_VEN ordering are limited
  // to it and to model 7.
  const bool porVendedor = c.forma == FormaCli::Simples && o.modelo == 7;
  if (porVendedor && o.selVen && !o.vendedores.empty())
    m.linha("AND COD_VEN IN (" + m.lista("Vendedor", o.vendedores, o.tipoVendedor) + ")");

  static const char* const kOrdem[] = {"NOM_CLI", "COD_CLI", "CID_CLI", "CEP_CLI"};
  // An ordem outside 0 to 3 falls back to NOM_CLI.
  const int ordem = o.ordem >= 0 && o.ordem < 4 ? o.ordem : 0;
  m.linha(std::string("ORDER BY ") + (porVendedor ? "COD_VEN," : "") + kOrdem[ordem]);
  return c;
}

void AplicaSQL(bde::TQuery& q, const std::vector<std::string>& lines, const std::vector<ParamCli>& params) {
  // The old text is cleared so lines from a previous run don't accumulate.
  q.SQL.Clear();
  for (const std::string& l : lines) q.SQL.Add(l);
  for (const ParamCli& p : params) {
    bde::TParam* tp = q.ParamByName(p.nome);
    // The variant must hold what the type implies: int64_t for integers, double for floats and
    // dates, and a string otherwise. A mismatch makes std::get throw.
    switch (p.tipo) {
      case TFieldType::ftInteger:
        tp->SetAsInteger(std::get<int64_t>(p.valor));
        break;
      case TFieldType::ftFloat:
        tp->SetAsFloat(std::get<double>(p.valor));
        break;
      case TFieldType::ftDateTime:
        tp->SetAsDateTime(std::get<double>(p.valor));
        break;
      default:
        tp->SetAsString(std::get<std::string>(p.valor));
    }
  }
}

}  // namespace zz
