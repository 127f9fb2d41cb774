// What the main() of the GUI tests owes the tests that fork: a child forked
// just after this process painted paints too.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

namespace {

// A fill tall enough that the raster engine hands its rows to Qt's threads.
void Paint() {
  QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setPen(QPen(Qt::black, 3));
  for (int x = 0; x < 600; x += 7) p.drawLine(x, 0, x, 599);
  p.fillRect(image.rect(), QColor(10, 20, 30, 128));
}

TEST(ForkedChild, PaintsJustAfterItsParentPainted) {
  Paint();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(30);  // a child that hangs fails instead of holding the suite
    Paint();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
