#pragma once
// Reading a printer's answer to Get-Printer-Attributes (libcups' parsed IPP message).
#include <vector>

#include "platform/printer/PrinterInfo.h"
#include "platform/core/Api.h"

typedef struct _ipp_s ipp_t;

namespace barcd {

// The attributes asked for: the printer's description and job template groups, and the
// media it knows with their sizes and margins.
BARCD_API const std::vector<const char*>& RequestedPrinterAttributes();

// What the answer says; lengths as IPP gives them, resolutions in dots per inch.
BARCD_API TPrinterCapabilities ReadCapabilities(ipp_t* response);

// A 1setOf keyword (or text) attribute's values; empty when it is not there.
BARCD_API std::vector<std::string> Keywords(ipp_t* message, const char* name);

}  // namespace barcd
