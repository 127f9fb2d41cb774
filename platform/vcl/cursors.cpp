/*
 * Keeps a process-wide count of hourglass levels, each matched by one override cursor on Qt's
 * cursor stack when a GUI application exists. Without one, only the count moves.
 */
#include "platform/vcl/cursors.h"

#include <QCursor>
#include <QGuiApplication>

namespace vcl {
namespace {
int g_depth = 0;

bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

void pushHourglass() {
  ++g_depth;
  if (HaveGui()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void popCursor() {
  if (g_depth == 0) return;
  --g_depth;
  if (HaveGui()) QGuiApplication::restoreOverrideCursor();
}

void restoreNormalCursor() {
  while (g_depth > 0) popCursor();
}

int cursorDepth() { return g_depth; }

// Without a GUI, the answer rests on the count alone; with one, on the top override cursor, so a
// box's arrow pushed above the hourglass reads false.
bool hourglassShown() {
  if (!HaveGui()) return g_depth > 0;
  const QCursor* c = QGuiApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

}  // namespace vcl
