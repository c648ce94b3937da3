/*
 * Returns the version text fixed when the library itself was compiled.
 */
#include "platform/core/Version.h"

namespace barcd {

const char* Version() { return BARCD_VERSION_STRING; }

}  // namespace barcd
