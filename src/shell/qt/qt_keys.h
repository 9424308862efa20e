// The window system's keys as the program's virtual-key codes, which the
// settings, the run keys and the view keys name.
#pragma once

#include <cstdint>

namespace vestan {

// The virtual-key code of a Qt key (Qt::Key); 0 for a key without one.
int32_t VirtualKeyOfQtKey(int qtKey);

}  // namespace vestan
