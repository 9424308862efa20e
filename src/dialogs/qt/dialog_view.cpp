#include "dialogs/qt/dialog_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>

#include "shell/qt/qt_keys.h"
#include "shell/qt/qt_platform.h"

namespace vestan {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Follows the keys pressed and released anywhere in the program while a
// dialog is up: a click may depend on a key held (the work coordinates'
// "Set" with X, Y or Z).
class HeldKeyFilter : public QObject {
 public:
  explicit HeldKeyFilter(KeyState& keys) : keys_(keys) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const int32_t code = VirtualKeyOfQtKey(key->key());
      if (code != 0 && !key->isAutoRepeat()) {
        if (type == QEvent::KeyPress) keys_.Press(code);
        else keys_.Release(code);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  KeyState& keys_;
};

}  // namespace

ModelDialogWidget::ModelDialogWidget(QWidget* parent, DialogModel& model)
    : QDialog(parent), model_(model) {
  setObjectName(kModelDialogObjectName);
  setWindowTitle(Text(model.Title()));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* main = new QGridLayout(this);
  std::map<int32_t, QGridLayout*> groups;
  for (const DialogControl& c : model.Controls()) {
    if (c.Removed) continue;
    QGridLayout* grid = main;
    if (c.Group != 0 && groups.count(c.Group) != 0) grid = groups[c.Group];
    QWidget* widget = nullptr;
    const int32_t id = c.Id;
    switch (c.Kind) {
      case ControlKind::kGroup: {
        auto* box = new QGroupBox(Text(c.Text), this);
        groups[id] = new QGridLayout(box);
        widget = box;
        break;
      }
      case ControlKind::kStatic: {
        auto* label = new QLabel(Text(c.Text), this);
        label->setWordWrap(c.Text.size() > 60);
        widget = label;
        break;
      }
      case ControlKind::kEdit: {
        auto* edit = new QLineEdit(Text(c.Text), this);
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
          model_.Edit(id, text.toStdString());
        });
        // Leaving the edit (or Return) may rewrite what it shows.
        QObject::connect(edit, &QLineEdit::editingFinished, this, [this, id] {
          model_.Leave(id);
          Refresh();
        });
        widget = edit;
        break;
      }
      case ControlKind::kCheckBox: {
        auto* box = new QCheckBox(Text(c.Text), this);
        QObject::connect(box, &QCheckBox::clicked, this, [this, id] { Clicked(id); });
        widget = box;
        break;
      }
      case ControlKind::kRadio: {
        auto* radio = new QRadioButton(Text(c.Text), this);
        // The model ticks the radios; Qt's own exclusivity would race it.
        radio->setAutoExclusive(false);
        QObject::connect(radio, &QRadioButton::clicked, this, [this, id] { Clicked(id); });
        widget = radio;
        break;
      }
      case ControlKind::kButton: {
        auto* button = new QPushButton(Text(c.Text), this);
        button->setAutoDefault(false);
        button->setDefault(id == kIdOk);
        QObject::connect(button, &QPushButton::clicked, this, [this, id] { Clicked(id); });
        widget = button;
        break;
      }
      case ControlKind::kTabs: {
        auto* tabs = new QTabBar(this);
        tabs->setExpanding(false);
        tabs->setUsesScrollButtons(true);
        for (const QString& label : Text(c.Text).split(QLatin1Char('\n'))) tabs->addTab(label);
        QObject::connect(tabs, &QTabBar::currentChanged, this, [this, id](int index) {
          const int32_t result = model_.Select(id, index);
          Refresh();
          if (result != kDialogStays) done(result);
        });
        widget = tabs;
        break;
      }
    }
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    // Check boxes and radio buttons as wide as their text: a click beside
    // the text does not tick them.
    const bool tick = c.Kind == ControlKind::kCheckBox || c.Kind == ControlKind::kRadio;
    grid->addWidget(widget, c.Row, c.Column, 1, c.Span, tick ? Qt::AlignLeft : Qt::Alignment());
    if (id != 0) widgets_[id] = widget;
  }
  Refresh();
}

QWidget* ModelDialogWidget::Control(int32_t id) const {
  const auto found = widgets_.find(id);
  return found != widgets_.end() ? found->second : nullptr;
}

void ModelDialogWidget::reject() { Clicked(kIdCancel); }

void ModelDialogWidget::Clicked(int32_t id) {
  const int32_t result = model_.Click(id);
  Refresh();
  const std::string message = model_.TakeMessage();
  if (!message.empty()) QMessageBox::warning(this, Text(model_.Title()), Text(message));
  if (result != kDialogStays) done(result);
}

void ModelDialogWidget::Refresh() {
  for (const auto& [id, widget] : widgets_) {
    const DialogControl* c = model_.Find(id);
    if (c == nullptr) continue;
    widget->setEnabled(c->Enabled);
    const QString text = Text(c->Text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      if (edit->text() != text) edit->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(text);
      if (c->Kind == ControlKind::kCheckBox || c->Kind == ControlKind::kRadio) {
        button->setCheckable(true);
        button->setChecked(c->Checked);
      }
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      box->setTitle(text);
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
      const QSignalBlocker quiet(tabs);
      if (tabs->currentIndex() != c->Value) tabs->setCurrentIndex(c->Value);
    }
  }
}

int32_t ShowDialogModel(QWidget* parent, DialogModel& model) {
  ModelDialogWidget dialog(parent, model);
  return dialog.exec() == 1 ? 1 : 0;
}

bool QtDialogView::PersonPresent() const { return !port_.Automated(); }

int32_t QtDialogView::Show(DialogModel& dialog) {
  HeldKeyFilter filter(held_);
  QApplication::instance()->installEventFilter(&filter);
  const int32_t result = ShowDialogModel(parent_, dialog);
  QApplication::instance()->removeEventFilter(&filter);
  held_.ReleaseAll();
  return result;
}

}  // namespace vestan
