#pragma once
// The print queues CUPS knows: its own and those lpoptions names.
#include <string>
#include <vector>
#include "platform/core/Api.h"

namespace barcd {

struct BARCD_API TPrinterDestination {
    std::string Name;  // "name" or "name/instance", as a printer is chosen by
    bool IsDefault = false;
    std::string Uri;   // printer-uri-supported, or the device's URI
    std::string Info;
    std::string Location;
    std::string MakeAndModel;
    std::string State;  // "idle", "processing", "stopped"; empty when CUPS does not say
};

// Every destination of the CUPS scheduler, default first; empty, not an error, when no
// scheduler runs.
BARCD_API std::vector<TPrinterDestination> Printers();

}  // namespace barcd
