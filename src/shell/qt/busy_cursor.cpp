/*
 * Puts up the application-wide wait cursor while long work runs on the main thread, and takes it
 * down after a short timer tick finds no Hold alive. Calls to Show from other threads are ignored.
 * End kills the timer, restores the cursor once and calls Ended.
 */
#include "shell/qt/busy_cursor.h"

#include <QApplication>
#include <QThread>

#include "shell/core/cutting_run_control.h"

namespace vestan {

namespace {

// The timer's first tick after the main thread is free again.
constexpr int32_t kBusyCursorIdleMs = 50;

constexpr TimerKey kBusyCursorTimer{kMainWindowTimers, kBusyCursorTimerId};

}  // namespace

// Ending in the destructor keeps a destroyed cursor from leaving the override up or its timer
// calling into freed memory.
BusyCursor::~BusyCursor() { End(); }

void BusyCursor::Show() {
  if (QApplication::instance() == nullptr ||
      QThread::currentThread() != QApplication::instance()->thread())
    return;
  // Override cursors stack, so setting one only while not showing keeps exactly one to be restored
  // by End.
  if (!showing_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showing_ = true;
  }
  timers_.Set(kBusyCursorTimer, kBusyCursorIdleMs, [this] {
    if (holds_ == 0) End();
  });
}

void BusyCursor::End() {
  timers_.Kill(kBusyCursorTimer);
  if (!showing_) return;
  QApplication::restoreOverrideCursor();
  showing_ = false;
  if (Ended) Ended();
}

}  // namespace vestan
