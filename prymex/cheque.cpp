// Line feed, cash drawer and cheque printing.
#include "prymex/driver.h"
#include "prymex/guard.h"
#include "prymex/prymex.h"

using namespace prymex;

extern "C" void avancaLinha(int32_t Linhas) {
  Guard([&] {
    // With no model Drv() is the empty driver, so this export does nothing and shows no message.
    if (auto op = Drv().avancaLinha) op(Linhas);
  });
}

extern "C" void abreGaveta() {
  Guard([] {
    if (!HasModel()) return ShowError("Impressora não suportada ou não inicializada.");
    if (auto op = Drv().abreGaveta) op();
  });
}

extern "C" void imprimeCheque(uint16_t Banco, double Valor, const char* Favorecido, const char* Cidade,
                              const char* Data) {
  Guard([&] {
    if (!HasModel()) return ShowError("Impressora não suportada ou não inicializada.");
    // No printer field or amount in words has a sign.
    if (Valor < 0) throw std::invalid_argument("valor negativo");
    // The date is sanitised once; the cheque keeps it whole and also joins Copy(data, 1, 4) with
    // Copy(data, 7, 2) into the last field.
    const std::string data = San(ArgText(Data));
    // The amount goes both as the double and as the integer from Scaled(Valor, 2), and the family
    // reads whichever it needs.
    const Cheque cheque{Banco,
                        Valor,
                        Scaled(Valor, 2),
                        San(ArgText(Favorecido)),
                        San(ArgText(Cidade)),
                        data,
                        Copy(data, 1, 4) + Copy(data, 7, 2)};
    if (auto op = Drv().imprimeCheque) op(cheque);
  });
}
