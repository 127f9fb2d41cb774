#pragma once
// A password field that echoes every character as "*", whatever the style.
#include <QLineEdit>

namespace vcl {

class TPasswordEdit : public QLineEdit {
 public:
  explicit TPasswordEdit(QWidget* parent = nullptr);
};

}  // namespace vcl
