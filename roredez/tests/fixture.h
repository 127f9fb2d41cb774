#pragma once
// Small tables for the selection tests, made in a temp folder and filled
// through TTable; helpers to act on the modal dialog that a call opens.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/bde/table.h"
#include "platform/bde/tests/table_fixture.h"
#include "platform/paradox/format/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/tests/temp_dir.h"

namespace roredez::testing {

using paradox::FieldType;

using bde::testing::MakeTable;

struct Seller {
  int code;
  std::string name;
  bool active;
  rtl::TDateTime since;
};

// TbVen: COD_VEN (key), NOM_VEN (indexed), ATI_VEN logical, ADM_VEN date (no index).
inline void MakeSellers(const std::string& folder, const std::vector<Seller>& rows) {
  MakeTable(folder + "/TbVen.db",
            {{"COD_VEN", FieldType::Long, 4},
             {"NOM_VEN", FieldType::Alpha, 30},
             {"ATI_VEN", FieldType::Logical, 1},
             {"ADM_VEN", FieldType::Date, 4}},
            1, {{{1}, ""}});
  bde::TTable t;
  t.DatabaseName = folder;
  t.TableName = "TbVen";
  t.Open();
  for (const Seller& s : rows) {
    t.Append();
    t.FieldByName("COD_VEN")->SetAsInteger(s.code);
    t.FieldByName("NOM_VEN")->SetAsString(s.name);
    t.FieldByName("ATI_VEN")->SetAsBoolean(s.active);
    t.FieldByName("ADM_VEN")->SetAsDateTime(s.since);
    t.Post();
  }
}

inline std::vector<Seller> FourSellers() {
  return {{3, "CARLOS", true, rtl::EncodeDate(2005, 12, 25)},
          {1, "BEATRIZ", false, rtl::EncodeDate(2004, 3, 1)},
          {2, "ANA", true, rtl::EncodeDate(2010, 7, 9)},
          {12, "BRUNO", false, rtl::EncodeDate(2001, 1, 2)}};
}

// A test over TbVen with FourSellers, open in `t`.
class SellersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeSellers(dir.path(), FourSellers());
    t.DatabaseName = dir.path();
    t.TableName = "TbVen";
    t.Open();
  }
  rtl_test::TempDir dir;
  bde::TTable t;
};

// Runs `action` on the next modal window other than `above` as soon as it is up.
inline void OnNextModal(std::function<void(QWidget*)> action, QWidget* above = nullptr) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action, above] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == above || !w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    // focus checks need the dialog active; on a loaded machine that lags its showing
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w);
    action(w);
  });
  timer->start();
}

template <class T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  if (!c) throw std::runtime_error(std::string("no child ") + name);
  return c;
}

}  // namespace roredez::testing
