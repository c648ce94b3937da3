/*
 * Copies the destinations CUPS reports into plain structures, taking the details from each
 * destination's options. An option that is missing becomes an empty string.
 */
#include "platform/printer/Destinations.h"

#include <algorithm>
#include <cstdlib>

#include <cups/cups.h>

namespace barcd {

namespace {

std::string Option(const cups_dest_t& dest, const char* name) {
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value ? value : "";
}

}  // namespace

std::vector<TPrinterDestination> Printers() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<TPrinterDestination> list;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        TPrinterDestination p;
        p.Name = d.instance ? std::string(d.name) + "/" + d.instance : std::string(d.name);
        p.IsDefault = d.is_default != 0;
        p.Uri = Option(d, "printer-uri-supported");
        if (p.Uri.empty()) p.Uri = Option(d, "device-uri");
        p.Info = Option(d, "printer-info");
        p.Location = Option(d, "printer-location");
        p.MakeAndModel = Option(d, "printer-make-and-model");
        const std::string state = Option(d, "printer-state");
        // The option holds the state's number as text. An absent one is left out, since atoi would
        // turn it into 0.
        if (!state.empty()) p.State = ippEnumString("printer-state", std::atoi(state.c_str()));
        list.push_back(std::move(p));
    }
    // The list holds its own copies of the strings, so the CUPS array can go now.
    cupsFreeDests(count, dests);
    // Moves the default to the front and keeps the others in the order CUPS gave them.
    std::stable_partition(list.begin(), list.end(),
                          [](const TPrinterDestination& p) { return p.IsDefault; });
    return list;
}

}  // namespace barcd
