// The view's cursors as Qt cursors: the system's arrow and wait cursor and
// the program's own by resource number. Main thread (a QGuiApplication must
// exist for the drawn ones).
#pragma once

#include <QCursor>
#include <cstdint>

namespace vestan {

// The cursor for a cursor id; the arrow for an id the view never shows.
QCursor ViewCursor(int32_t id);

}  // namespace vestan
