// VOZ, the cash-desk program.
#include "pdv/core/Uniapr.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tabempresa.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/sale_entry.h"
#include "platform/vcl/application.h"

int main(int argc, char** argv) {
  vcl::Application app(argc, argv);
  core::PartesPrograma partes;
  // The sale screen's factory, the login link, the fiscal printer and the ECF loader are all set
  // before core::SequenciaPrincipal, which receives the parts and the arguments and whose result
  // becomes the exit code.
  partes.CriaTelaVenda = venda::CriaTelaVenda;
  venda::LigaAoLogin();
  venda::GanchosVenda.Impressora = &fiscal::Impressora();
  core::Ganchos.CarregaECF = fiscal::CarregaECF;
  return core::SequenciaPrincipal(argc, argv, partes);
}
