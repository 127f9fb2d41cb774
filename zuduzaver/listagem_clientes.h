#pragma once
// A listing of a client's documents in a date range: two date fields checked
// by the host, the client situations the host fills at every activation, and
// the clients chosen in the host's selection dialog. The ticked texts and the
// keys reach the query as bound values.
#include <vector>

#include "platform/rtl/stringlist.h"
#include "zuduzaver/listagem_descrita.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QListWidget;
class QVBoxLayout;

namespace vcl {
class TMaskEdit;
}

namespace zz {

class TTeclasCampos;

// The ticked items of a check list, in list order.
std::vector<int> ItensMarcados(const QListWidget* lista);
// A check list of fixed items, none ticked.
QListWidget* CriaListaMarcavel(const char* nome, const std::vector<const char*>& itens, QWidget* pai);

// The common part: full paths in the SQL, the query logged before the
// message, ProcAntesConsulta once rows were found, the query left open when
// empty, landscape with "Número total de Registros:".
TDescricaoListagem DescricaoClientes(TDescricaoListagem d);

struct TIntervaloClientes {
  const char* tituloDatas;        // the date group's caption
  const char* mensagemIntervalo;  // first date after the second, at the run
  const char* mensagemSaida;      // the same on leaving the second date
  const char* periodo;            // before the dates under the title
  const char* campoCliente;       // the client key of the filter line
};

class TListagemClientes : public TListagemDescrita {
 public:
  TListagemClientes(const TDescricaoListagem& d, const TIntervaloClientes& i);
  ~TListagemClientes() override;
  vcl::TMaskEdit* Ed_Data1;
  vcl::TMaskEdit* Ed_Data2;
  QListWidget* ClbSitCliente;  // filled by the host at every activation
  QCheckBox* CbCliente;
  rtl::TStringList ClientesSelecionados;  // kept until the form goes
  int QtdSitCliente = 0;

  void CbClienteClick();

 protected:
  bool PodeExecutar() override;
  void PreparaImpressao() override;
  void AposAtivacao() override;
  // The situations' line and the dates' parameters, then the member's own
  // lines, then the clients'.
  void MontaFiltro(bde::TQuery& q) override;
  virtual void FiltrosProprios(bde::TQuery&) {}
  // A line " AND (<campo> IN (:Nome1, ... ))" with the values bound.
  static void FiltroLista(bde::TQuery& q, const std::string& campo, const std::string& nome,
                          const std::vector<std::string>& valores, bool inteiros);
  // The lists' row (the situations first) and the selection group.
  void TeclasDeLista(QWidget* w);
  TTeclasCampos* teclas_;
  QHBoxLayout* listas_;
  QVBoxLayout* selecionar_;
  std::string periodo_;  // the text under the title

 private:
  const TIntervaloClientes& i_;
};

}  // namespace zz
