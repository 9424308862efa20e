// The view's popup menu: three picture items (the drag rotation, the
// measuring mode and the NC block search), separators between them, each
// sending its command. The pictures are drawn here. Main thread only.
#pragma once

#include <QString>
#include <functional>

#include "shell/core/command_ids.h"

class QMenu;
class QPoint;
class QWidget;

namespace vestan {

// The menu, owned by parent; run carries out the chosen command.
QMenu* MakeViewPopupMenu(QWidget* parent, std::function<void(CommandId)> run);

// An item's object name, by which a test finds it ("popup257").
QString PopupItemName(CommandId id);

}  // namespace vestan
