#pragma once
// An edit whose typed letters become capitals.
class QLineEdit;

namespace roredez {
void MakeUpperCase(QLineEdit* edit);
}
