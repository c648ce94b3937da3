#pragma once
// Runs a SQL script into a new database file.
#include <string>
#include "platform/core/Api.h"

namespace barcd {

// The database is built under a temporary name beside the target and renamed into place
// once the whole script has run, so a failure leaves no file. An existing target is refused.
// Errors name the script and the line of the failing statement.
BARCD_API void CreateDatabaseFromScript(const std::string& databasePath, const std::string& script,
                              const std::string& scriptName);

}  // namespace barcd
