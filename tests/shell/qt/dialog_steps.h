// What the dialogs' window tests do to a dialog on the screen: read a
// control's text, show a dialog modally and act once it is up (and check
// its OK and Cancel with a picture), act on the program's dialog once a
// command has put it up.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "dialogs/qt/dialog_view.h"
#include "window_world.h"

namespace vestan::testing {

inline QString TextOf(QWidget* widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
  return {};
}

// The dialog shown modally; act runs once it is on the screen. Returns
// exec's result.
inline int Exec(ModelDialogWidget& dialog, std::function<void()> act) {
  QTimer::singleShot(0, &dialog, [&dialog, act] {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    act();
  });
  return dialog.exec();
}

// Acts on the model dialog once it is up.
inline void WhenUp(std::function<void(ModelDialogWidget*)> act) {
  OnceModal<ModelDialogWidget>(std::move(act));
}

// The dialog over model shown three times: its picture saved as
// "dialog-<picture>" and OK giving 1; Cancel, then Escape, giving 0.
inline void ExpectOkAndCancel(DialogModel& model, const std::string& picture) {
  ModelDialogWidget dialog(nullptr, model);
  const int ok = Exec(dialog, [&] {
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(ScreenshotPath("dialog-" + picture))));
    QTest::mouseClick(dialog.Control(kIdOk), Qt::LeftButton);
  });
  EXPECT_EQ(ok, 1) << picture;
  ModelDialogWidget again(nullptr, model);
  EXPECT_EQ(Exec(again, [&] { QTest::mouseClick(again.Control(kIdCancel), Qt::LeftButton); }), 0)
      << picture;
  ModelDialogWidget escaped(nullptr, model);
  EXPECT_EQ(Exec(escaped, [&] { QTest::keyClick(&escaped, Qt::Key_Escape); }), 0) << picture;
}

// A QApplication for tests that show dialogs without the program.
inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "dialogs";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

}  // namespace vestan::testing
