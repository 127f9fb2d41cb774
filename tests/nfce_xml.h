#pragma once
// Reads back the NFC-e document the NFE stand-in writes: the top-level
// values by element name and each item's values.
#include <QFile>
#include <QXmlStreamReader>
#include <map>
#include <string>
#include <vector>

namespace nfce_test {

struct Documento {
  std::map<std::string, std::string> raiz;
  std::vector<std::map<std::string, std::string>> itens;
  bool lido = false;  // opened and well-formed
};

inline Documento LeDocumento(const std::string& arquivo) {
  Documento d;
  QFile f(QString::fromStdString(arquivo));
  if (!f.open(QIODevice::ReadOnly)) return d;
  QXmlStreamReader x(&f);
  bool emItem = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      const std::string n = x.name().toString().toStdString();
      if (n == "item") {
        d.itens.emplace_back();
        emItem = true;
      } else if (n != "NFCe" && n != "itens") {
        (emItem ? d.itens.back()[n] : d.raiz[n]) = x.readElementText().toStdString();
      }
    } else if (x.isEndElement() && x.name() == QStringLiteral("item")) {
      emItem = false;
    }
  }
  d.lido = !x.hasError();
  return d;
}

}  // namespace nfce_test
