#pragma once
// What the recording of a sale reads besides its tables (TabelasVenda) and
// the session object.
#include <exception>
#include <functional>
#include <string>

#include "pdv/sale/recording/tabelas_venda.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"

namespace bde {
class TSession;
class TTable;
}  // namespace bde

namespace recording {

struct DadosEmpresa;

struct ContextoGravacao {
  int empresa = 0;           // COD_EMP of the logged company
  rtl::TDateTime agora = 0;  // the workstation's date and time
  int periodo = 0;           // current cash-register period (NOP)
  // Status line of the sale screen; unset: nothing shown.
  std::function<void(const std::string&)> status;
  void Status(const std::string& texto) const {
    if (status) status(texto);
  }
  // Run when the second step is about to record the sale for good: what
  // could bring the open sale back after a restart (the saved sale of
  // VOZ.INI) is let go first, so a sale is never restored once recorded.
  std::function<void()> antesSegundaEtapa;
  // The company row as read before the transaction wrote anything. A step
  // that writes other tables first sets it: the company table is read under
  // a lock that another station drawing a number holds while it waits for
  // those tables, and reading it then would wait for each other.
  const DadosEmpresa* empresaLida = nullptr;
  // Run inside the first step's transaction once the order has its number,
  // before anything of it is committed: the saved sale can then name the
  // order that, once committed, holds it.
  std::function<void(int pedido)> aoNumerarPedido;
  // The fiscal coupon the station's note still names (0: none): its "G"
  // order was paid on the printer and only the coupon's settlement at the
  // next start finishes it.
  int cupomAnotado = 0;
};

// The company's settings the recording reads (after re-reading its row).
struct DadosEmpresa {
  std::string cfg_emp;
  std::string uf_emp;
  // Character n (from 1) of cfg_emp is "S".
  bool Flag(int n) const;
  // Character n of cfg_emp ("" past its end).
  std::string Caractere(int n) const;
};

// A row or a number another station holds for a moment (a recording, a
// transfer): the step waits and is tried again, this many times, this far
// apart, saying so on the status line.
inline constexpr int kTentativasTrava = 50;
inline constexpr int kEsperaTravaMs = 200;
inline constexpr const char* kAguardandoRegistro = "Aguardando registro em uso por outra estação...";
// The error is such a lock conflict.
bool ErroDeTrava(const std::exception& e);
// Runs `passo` in one transaction of `sessao`. Any exception rolls it back,
// runs `desfaz` (rows left in edit) and comes out in `erro`; on a lock
// conflict `aguarda` is told, and the whole step runs again after a wait.
bool TransacaoRepetida(bde::TSession& sessao, std::exception_ptr& erro, const std::function<void()>& passo,
                       const std::function<void()>& desfaz, const std::function<void()>& aguarda = nullptr);

// Re-reads the company row `empresa` of TbEmp. False when it is missing.
bool LeEmpresa(bde::TTable& tbEmp, int empresa, DadosEmpresa& dados);
// The company row of a step: ctx.empresaLida when set, else read anew.
DadosEmpresa EmpresaDaGravacao(TabelasVenda& t, const ContextoGravacao& ctx);
// A copy of `ctx` whose company row is `lida`, read now (before any write).
ContextoGravacao ComEmpresaLida(TabelasVenda& t, const ContextoGravacao& ctx, DadosEmpresa& lida);

}  // namespace recording
