/*
 * The single hooks object, reset by assigning a freshly built one.
 */
#include "pdv/core/ganchos.h"

#include <QDialog>

namespace core {

void ExecutaModalPadrao(QDialog& dialogo) { dialogo.exec(); }

TGanchos Ganchos;

void RestauraGanchos() { Ganchos = TGanchos(); }

}  // namespace core
