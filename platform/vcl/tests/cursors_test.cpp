/*
 * Checks the hourglass levels: each push, or a scoped HourglassCursor, adds one, popCursor drops
 * one, and restoreNormalCursor drops them all along with the application's override cursor.
 */
#include "platform/vcl/cursors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace vcl {
namespace {

TEST(CursorsTest, LevelsNestAndTheNormalCursorClearsThemAll) {
  pushHourglass();
  {
    HourglassCursor inner;
    EXPECT_EQ(cursorDepth(), 2);
  }
  EXPECT_TRUE(hourglassShown()) << "the inner level took the outer one with it";
  popCursor();
  EXPECT_FALSE(hourglassShown());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // Three levels, so a single reset has to clear more than one pop would.
  pushHourglass();
  pushHourglass();
  pushHourglass();
  restoreNormalCursor();
  EXPECT_EQ(cursorDepth(), 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  popCursor();  // one pop too many is harmless
  EXPECT_EQ(cursorDepth(), 0);
}

}  // namespace
}  // namespace vcl
