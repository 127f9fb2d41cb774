// VOZ, the cash-desk program.
#include "pdv/core/programa.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  return 0;
}
