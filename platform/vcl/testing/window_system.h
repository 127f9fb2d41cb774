#pragma once
// The window system unmapping a window and mapping it again (minimised and
// restored, another desktop shown and back): Qt delivers spontaneous hide and
// show events, which are no closing or opening of the window.
#include <QApplication>
#include <QWidget>

namespace vcl::testing {

inline void UnmapAndMapAgain(QWidget& window) {
  window.showMinimized();
  QApplication::processEvents();
  window.showNormal();
  QApplication::processEvents();
}

}  // namespace vcl::testing
