// The file dialogs on the screen: a Qt file dialog showing the model of the
// shell core (its title, filters, starting folder and name, the workpiece
// coordinate check box, the accepting button's text) and handing back the
// file, the filter it was chosen under and the box. Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "shell/core/file_dialog_rules.h"

class QWidget;

namespace vestan {

// The dialog's object name, by which a test finds it.
inline constexpr char kFileDialogObjectName[] = "vestanFileDialog";
// The check box's.
inline constexpr char kCoordinateBoxObjectName[] = "workpieceCoordinate";
// The workpiece load's options.
inline constexpr char kReverseBoxObjectName[] = "reverseOption";
inline constexpr char kRotateBoxObjectName[] = "rotateOption";

// A filter as Qt takes it: the name shown as it is, the patterns after it
// for Qt alone (the dialog hides them).
QString QtNameFilter(const FileFilter& filter);

// The filter of the model the dialog reports as chosen (selected), by its
// whole text among filters (the model's, as QtNameFilter made them) or by
// its name as the dialog shows it; the model's first choice when neither.
size_t FilterIndexOf(const FileDialogModel& model, const QStringList& filters,
                     const QString& selected);

// Shows the dialog modally over parent; false when it was cancelled (the
// choice then stays as it was).
bool ShowFileDialog(QWidget* parent, const FileDialogModel& model, FileDialogChoice& choice);

}  // namespace vestan
