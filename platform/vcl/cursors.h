#pragma once
// The hourglass while a command works. Levels nest: each push is undone by one
// pop; restoreNormalCursor() drops every level (the platform's "cursor back
// to default", which callers use after an error whatever the depth).

namespace vcl {

void pushHourglass();
void popCursor();  // no effect when no level is left
void restoreNormalCursor();
int cursorDepth();
bool hourglassShown();

class HourglassCursor {
 public:
  HourglassCursor() { pushHourglass(); }
  ~HourglassCursor() { popCursor(); }
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

}  // namespace vcl
