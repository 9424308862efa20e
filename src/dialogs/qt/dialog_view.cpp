#include "dialogs/qt/dialog_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/qt/qt_canvas.h"
#include "shell/qt/qt_keys.h"
#include "shell/qt/qt_platform.h"
#include "shell/qt/qt_text.h"

namespace vestan {

namespace {

uint32_t ColourRefOf(const QColor& colour) {
  return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
         (static_cast<uint32_t>(colour.blue()) << 16);
}

// A sunken patch of one colour that takes clicks.
class SwatchFrame : public QFrame {
 public:
  SwatchFrame(QWidget* parent, std::function<void()> clicked)
      : QFrame(parent), clicked_(std::move(clicked)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
    setMinimumSize(36, 18);
  }
  void SetColour(uint32_t colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    setPalette(palette);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && isEnabled()) {
      event->accept();
      clicked_();
      return;
    }
    QFrame::mousePressEvent(event);
  }

 private:
  std::function<void()> clicked_;
};

// A scroll bar's Qt action as the model knows it; none for the others
// (to either end), which move nothing.
std::optional<ScrollAction> ScrollActionOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollAction::kLineRight;
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollAction::kLineLeft;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollAction::kPageRight;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollAction::kPageLeft;
    case QAbstractSlider::SliderMove:
      return ScrollAction::kThumbTrack;
    default:
      return std::nullopt;
  }
}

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

// A single "&" before a character marks a mnemonic; "&&" is an ampersand.
bool HasMnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return true;
    ++i;
  }
  return false;
}

}  // namespace

// What laying out the controls keeps from one control to the next.
struct ModelDialogWidget::ControlLayout {
  QGridLayout* Main;
  std::map<int32_t, QGridLayout*> Groups;
  // A label's mnemonic ("Angle(&D)") moves to the next control that takes
  // the focus, wrapping to the first, as a dialog's static does: the label
  // shows it underlined, not as "&".
  std::vector<std::pair<QLabel*, size_t>> MnemonicLabels;
  std::vector<QWidget*> Focusable;
};

ModelDialogWidget::ModelDialogWidget(QWidget* parent, DialogModel& model)
    : QDialog(parent), model_(model) {
  setObjectName(kModelDialogObjectName);
  setWindowTitle(QtText(model.Title()));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  AddControls();
  Refresh();
  // Figures that change while the dialog is open.
  if (model.TimerMs() > 0) {
    auto* timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this] {
      model_.Tick();
      Refresh();
    });
    timer->start(model.TimerMs());
  }
}

void ModelDialogWidget::AddControls() {
  ControlLayout layout{new QGridLayout(this), {}, {}, {}};
  for (const DialogControl& c : model_.Controls()) {
    if (c.Removed) continue;
    QGridLayout* grid = layout.Main;
    if (c.Group != 0 && layout.Groups.count(c.Group) != 0) grid = layout.Groups[c.Group];
    QWidget* widget = MakeControl(c, layout);
    const int32_t id = c.Id;
    if (widget->focusPolicy() != Qt::NoFocus) layout.Focusable.push_back(widget);
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    // Check boxes and radio buttons as wide as their text: a click beside
    // the text does not tick them.
    const bool tick = c.Kind == ControlKind::kCheckBox || c.Kind == ControlKind::kRadio;
    grid->addWidget(widget, c.Row, c.Column, 1, c.Span, tick ? Qt::AlignLeft : Qt::Alignment());
    if (id != 0) widgets_[id] = widget;
  }
  for (const auto& [label, next] : layout.MnemonicLabels)
    if (!layout.Focusable.empty())
      label->setBuddy(layout.Focusable[next < layout.Focusable.size() ? next : 0]);
}

QWidget* ModelDialogWidget::MakeControl(const DialogControl& c, ControlLayout& layout) {
  const int32_t id = c.Id;
  switch (c.Kind) {
    case ControlKind::kGroup: {
      auto* box = new QGroupBox(QtText(c.Text), this);
      layout.Groups[id] = new QGridLayout(box);
      return box;
    }
    case ControlKind::kStatic: {
      auto* label = new QLabel(QtText(c.Text), this);
      label->setWordWrap(c.Text.size() > 60);
      if (HasMnemonic(c.Text)) layout.MnemonicLabels.emplace_back(label, layout.Focusable.size());
      return label;
    }
    case ControlKind::kEdit: {
      auto* edit = new QLineEdit(QtText(c.Text), this);
      QObject::connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        model_.Edit(id, text.toStdString());
        Refresh();
      });
      // Leaving the edit (or Return) may rewrite what it shows.
      QObject::connect(edit, &QLineEdit::editingFinished, this, [this, id] {
        model_.Leave(id);
        Refresh();
      });
      return edit;
    }
    case ControlKind::kCheckBox: {
      auto* box = new QCheckBox(QtText(c.Text), this);
      QObject::connect(box, &QCheckBox::clicked, this, [this, id] { Clicked(id); });
      return box;
    }
    case ControlKind::kRadio: {
      auto* radio = new QRadioButton(QtText(c.Text), this);
      // The model ticks the radios; Qt's own exclusivity would race it.
      radio->setAutoExclusive(false);
      QObject::connect(radio, &QRadioButton::clicked, this, [this, id] { Clicked(id); });
      return radio;
    }
    case ControlKind::kButton: {
      auto* button = new QPushButton(QtText(c.Text), this);
      button->setAutoDefault(false);
      button->setDefault(id == kIdOk);
      QObject::connect(button, &QPushButton::clicked, this, [this, id] { Clicked(id); });
      return button;
    }
    case ControlKind::kSwatch:
      return new SwatchFrame(this, [this, id] { Clicked(id); });
    case ControlKind::kScrollBar:
      return MakeScrollBar(c);
    case ControlKind::kTabs:
      return MakeTabs(c);
  }
  return nullptr;
}

QWidget* ModelDialogWidget::MakeScrollBar(const DialogControl& c) {
  const int32_t id = c.Id;
  auto* bar = new QScrollBar(Qt::Horizontal, this);
  bar->setRange(c.Minimum, c.Maximum);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setMinimumWidth(160);
  // The model moves the bar by its own steps; the thumb counts when it is
  // let go.
  QObject::connect(bar, &QAbstractSlider::actionTriggered, this,
                   [this, id](int action) { Scrolled(id, action); });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, id, bar] {
    model_.Scroll(id, ScrollAction::kThumbPosition, bar->sliderPosition());
    Refresh();
  });
  return bar;
}

QWidget* ModelDialogWidget::MakeTabs(const DialogControl& c) {
  const int32_t id = c.Id;
  auto* tabs = new QTabBar(this);
  tabs->setExpanding(false);
  tabs->setUsesScrollButtons(true);
  // The row scrolls: the dialog is as wide as its fields, not as all its
  // tabs side by side.
  tabs->setSizePolicy(QSizePolicy::Ignored, tabs->sizePolicy().verticalPolicy());
  for (const QString& label : QtText(c.Text).split(QLatin1Char('\n'))) tabs->addTab(label);
  QObject::connect(tabs, &QTabBar::currentChanged, this, [this, id](int index) {
    const int32_t result = model_.Select(id, index);
    Refresh();
    if (result != kDialogStays) done(result);
  });
  return tabs;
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
  if (!message.empty()) {
    const std::string& caption = model_.MessageCaption();
    QMessageBox::warning(this, QtText(caption.empty() ? model_.Title() : caption), QtText(message));
  }
  if (result != kDialogStays) done(result);
}

void ModelDialogWidget::Scrolled(int32_t id, int action) {
  auto* bar = qobject_cast<QScrollBar*>(Control(id));
  if (bar == nullptr) return;
  const std::optional<ScrollAction> scroll = ScrollActionOf(action);
  if (scroll) model_.Scroll(id, *scroll, bar->sliderPosition());
  // A drag shows the thumb where it is held; every other move (one the
  // model does not take too) where the model put it.
  if (scroll != ScrollAction::kThumbTrack)
    if (const DialogControl* c = model_.Find(id)) bar->setSliderPosition(c->Value);
}

void ModelDialogWidget::Refresh() {
  for (const auto& [id, widget] : widgets_) {
    const DialogControl* c = model_.Find(id);
    if (c == nullptr) continue;
    widget->setEnabled(c->Enabled);
    const QString text = QtText(c->Text);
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
    } else if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
      if (!bar->isSliderDown()) bar->setValue(c->Value);
    } else if (auto* swatch = dynamic_cast<SwatchFrame*>(widget)) {
      swatch->SetColour(c->Swatch);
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

bool QtDialogView::ChooseColour(uint32_t& colour, std::array<uint32_t, 16>& custom) {
  // Over the dialog that asks, else over the window.
  QWidget* owner = QApplication::activeModalWidget();
  return ChooseColourOver(owner != nullptr ? owner : parent_, colour, custom);
}

bool ChooseColourOver(QWidget* owner, uint32_t& colour, std::array<uint32_t, 16>& custom) {
  QColorDialog chooser(owner);
  chooser.setOption(QColorDialog::DontUseNativeDialog);
  for (size_t i = 0; i < custom.size(); ++i)
    QColorDialog::setCustomColor(static_cast<int>(i), ToQColor(custom[i]));
  chooser.setCurrentColor(ToQColor(colour));
  const bool chosen = chooser.exec() == QDialog::Accepted;
  for (size_t i = 0; i < custom.size(); ++i)
    custom[i] = ColourRefOf(QColorDialog::customColor(static_cast<int>(i)));
  if (chosen) colour = ColourRefOf(chooser.selectedColor());
  return chosen;
}

void QtDialogView::ShowNote(DialogModel& note, int32_t screenX, int32_t screenY) {
  note_.reset();
  note_ = std::make_unique<ModelNoteWidget>(parent_, note);
  note_->move(screenX, screenY);
  note_->show();
}

ModelNoteWidget::ModelNoteWidget(QWidget* parent, DialogModel& model)
    : ModelDialogWidget(parent, model) {
  // Above everything, with no frame; a press elsewhere closes it.
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  setObjectName(kModelNoteObjectName);
}

void ModelNoteWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Clicked(kIdOk);
      return;
    case Qt::Key_Escape:
      Clicked(kIdCancel);
      return;
    default:
      ModelDialogWidget::keyPressEvent(event);
  }
}

// A press or release of the left or the right button ends the note as
// Cancel would (the model's answer to any other command).
void ModelNoteWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
    return Clicked(kIdCancel);
  ModelDialogWidget::mousePressEvent(event);
}

void ModelNoteWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
    return Clicked(kIdCancel);
  ModelDialogWidget::mouseReleaseEvent(event);
}

int32_t QtDialogView::Show(DialogModel& dialog) {
  HeldKeyFilter filter(held_);
  QApplication::instance()->installEventFilter(&filter);
  const int32_t result = ShowDialogModel(parent_, dialog);
  QApplication::instance()->removeEventFilter(&filter);
  held_.ReleaseAll();
  return result;
}

}  // namespace vestan
