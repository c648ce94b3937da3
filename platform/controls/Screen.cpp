#include "platform/controls/Screen.h"

namespace barcd {

TScreen Screen;

}  // namespace barcd
