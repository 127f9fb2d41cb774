#pragma once
// The wedding-gift list of a recorded sale: each couple's bonus on its gifts,
// the quantities sold on its list (gifts outside the list join it), and the
// gifts delivered at once. Read from the terminal's temporary sale table.
#include <string>
#include <vector>

#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"

namespace bde {
class TTable;
}

namespace recording {

struct TabelasPresentes {
  bde::TTable* TbTmpPdv = nullptr;
  bde::TTable* TbEmp = nullptr;  // stands on the company (PBO_EMP, the bonus rate)
  bde::TTable* TbNoivos = nullptr;
  bde::TTable* TbLnv = nullptr;
  bde::TTable* TbLnvD = nullptr;
  bde::TTable* TbEnt = nullptr;
  bde::TTable* TbEntD = nullptr;
};

// The couples already handled in one run of the bonus.
class TNoivosTratados {
 public:
  // True when `codigo` was handled; otherwise notes it (unless the current
  // line is cancelled) and answers false.
  bool NoivoJaTratado(const std::string& codigo, bool linhaCancelada);

 private:
  std::vector<std::string> tratados_;
};

// The writers; each throws ErroPresentes with its message. The bonus is
// paid on what each line charges: its value less its part of the sale's
// `desconto` plus its part of `acrescimo`.
void GravaListaNoivos(const TabelasPresentes& t, rtl::Currency desconto = rtl::Currency(),
                      rtl::Currency acrescimo = rtl::Currency());
void GravaEntregasNoivos(const TabelasPresentes& t, rtl::TDateTime hoje);

// Both, once per recorded sale: the three semaphores first, then every row
// in one transaction. A failure shows its message and leaves none of the
// sale's gift-list rows. True when there was nothing to do or all was written.
bool GravaPresentesVenda(const TabelasPresentes& t, rtl::TDateTime hoje, rtl::Currency desconto = rtl::Currency(),
                         rtl::Currency acrescimo = rtl::Currency());

}  // namespace recording
