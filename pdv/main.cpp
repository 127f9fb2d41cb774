// VOZ, the cash-desk program.
#include "pdv/core/inicio.h"
#include "platform/vcl/application.h"

int main(int argc, char** argv) {
  vcl::Application app(argc, argv);
  core::PartesPrograma partes;
  return core::SequenciaPrincipal(argc, argv, partes);
}
