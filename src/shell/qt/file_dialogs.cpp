#include "shell/qt/file_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>

#include "shell/qt/qt_text.h"

namespace vestan {

QString QtNameFilter(const FileFilter& filter) {
  QStringList patterns;
  for (const std::string& pattern : filter.Patterns) patterns << QtText(pattern);
  // Qt reads the patterns from the last parentheses, separated by blanks;
  // with the details hidden it shows what stands before them.
  return QtText(filter.Name) + " (" + patterns.join(' ') + ")";
}

size_t FilterIndexOf(const FileDialogModel& model, const QStringList& filters,
                     const QString& selected) {
  if (const qsizetype full = filters.indexOf(selected); full >= 0) return static_cast<size_t>(full);
  // With the details hidden the dialog names its filter as it shows it:
  // the name alone.
  for (size_t i = 0; i < model.Filters.size(); ++i)
    if (QtText(model.Filters[i].Name) == selected) return i;
  return model.Selected;
}

bool ShowFileDialog(QWidget* parent, const FileDialogModel& model, FileDialogChoice& choice) {
  QFileDialog dialog(parent);
  dialog.setObjectName(kFileDialogObjectName);
  // Qt's own dialog: it takes the check box, and a test can drive it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(model.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(model.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!model.Title.empty()) dialog.setWindowTitle(QtText(model.Title));
  QStringList filters;
  for (const FileFilter& filter : model.Filters) filters << QtNameFilter(filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(static_cast<qsizetype>(model.Selected)));
  }
  if (model.Save) {
    // A name typed without an ending takes the chosen type's in the dialog
    // itself, so that its overwrite question sees the name that is written.
    const auto suffixOf = [&model, filters](const QString& selected) {
      const size_t i = FilterIndexOf(model, filters, selected);
      if (i >= model.Filters.size() || model.Filters[i].Patterns.empty()) return QString();
      const std::string& pattern = model.Filters[i].Patterns.front();
      if (!pattern.starts_with("*.") || pattern.find_first_of("*?", 1) != std::string::npos)
        return QString();
      return QtText(pattern.substr(2));
    };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf](const QString& f) { dialog.setDefaultSuffix(suffixOf(f)); });
  }
  if (!model.Folder.empty()) dialog.setDirectory(QtText(model.Folder));
  if (!model.FileName.empty()) dialog.selectFile(QtText(model.FileName));
  if (!model.AcceptText.empty()) dialog.setLabelText(QFileDialog::Accept, QtText(model.AcceptText));
  QCheckBox* box = nullptr;
  if (model.CoordinateBox) {
    box = new QCheckBox(QtText(model.CoordinateText), &dialog);
    box->setObjectName(kCoordinateBoxObjectName);
    box->setChecked(model.CoordinateTicked);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
  }
  QCheckBox* reverse = nullptr;
  QCheckBox* rotate = nullptr;
  if (model.LoadOptions) {
    reverse = new QCheckBox(QtText(model.ReverseText), &dialog);
    reverse->setObjectName(kReverseBoxObjectName);
    reverse->setChecked(model.ReverseTicked);
    rotate = new QCheckBox(QtText(model.RotateText), &dialog);
    rotate->setObjectName(kRotateBoxObjectName);
    rotate->setChecked(model.RotateTicked);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      const int row = grid->rowCount();
      grid->addWidget(reverse, row, 0, 1, 1);
      grid->addWidget(rotate, row, 1, 1, grid->columnCount() - 1);
    }
    // The accepting button tells what is done with the file.
    const QString standard = dialog.labelText(QFileDialog::Accept);
    const auto name = [&dialog, &model, reverse, rotate, standard] {
      const std::string& text = AcceptTextFor(model, reverse->isChecked(), rotate->isChecked());
      dialog.setLabelText(QFileDialog::Accept, text.empty() ? standard : QtText(text));
    };
    QObject::connect(reverse, &QCheckBox::toggled, &dialog, name);
    QObject::connect(rotate, &QCheckBox::toggled, &dialog, name);
    name();
    // The turn only for the files that are read turned: the box greys and
    // clears under the DME and DMF types and while the name field holds a
    // model file's name, picked or typed.
    auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const auto offer = [&dialog, &model, filters, rotate, nameField] {
      const size_t filter = FilterIndexOf(model, filters, dialog.selectedNameFilter());
      const std::string file =
          nameField != nullptr ? nameField->text().toStdString() : std::string();
      const bool offered = TurnOffered(model, filter, file);
      if (!offered) rotate->setChecked(false);
      rotate->setEnabled(offered);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, offer);
    if (nameField != nullptr) QObject::connect(nameField, &QLineEdit::textChanged, &dialog, offer);
    offer();
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return false;
  choice.Path = files.front().toStdString();
  choice.Filter = FilterIndexOf(model, filters, dialog.selectedNameFilter());
  choice.CoordinateTicked = box != nullptr && box->isChecked();
  choice.ReverseTicked = reverse != nullptr && reverse->isChecked();
  choice.RotateTicked = rotate != nullptr && rotate->isEnabled() && rotate->isChecked();
  return true;
}

}  // namespace vestan
