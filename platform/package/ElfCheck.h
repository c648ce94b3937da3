#pragma once
// What the loader checks of a file before the dynamic linker maps it: the linker trusts the
// file's headers, and a segment past the end of a truncated file is mapped all the same and
// kills the process with SIGBUS when it is touched.
#include <string>
#include "platform/core/Api.h"

namespace barcd {

// Why the file cannot be a shared object for this machine, or "" when its frame is sound: a
// regular file, an ELF shared object of this process's class, byte order and machine, whose
// program headers, loadable segments and dynamic section lie within the file.
BARCD_API std::string ElfSharedObjectProblem(const std::string& fileName);

}  // namespace barcd
