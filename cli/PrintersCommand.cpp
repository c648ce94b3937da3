// barcd printers: the printers CUPS knows, or what one printer says it takes.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/Usage.h"
#include "cli/Command.h"
#include "platform/printer/Destinations.h"
#include "platform/printer/PrintQueue.h"
#include "platform/printer/PrinterInfo.h"

namespace barcd::cli {

namespace {

using Json = nlohmann::ordered_json;

// Pads but does not cut: a longer text pushes the rest of its line to the right, and the added
// space keeps it apart from the next column. Counted in bytes, so a UTF-8 letter of two bytes
// takes two places.
std::string Column(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text + " ";
}

// What barcd sends the printer, or why it sends nothing.
std::string PrintsAs(const TPrinterCapabilities& caps) {
    // A refusal becomes text, so that a printer nothing can be sent to is still shown with its
    // other properties.
    try {
        if (caps.Format() == TDocumentFormat::Pdf) return "application/pdf";
        return "image/pwg-raster, " + caps.RasterType();
    } catch (const EPrinterError& e) {
        return std::string("nothing: ") + e.what();
    }
}

Json MediaJson(const TPrinterMedia& m, bool isDefault) {
    Json j;
    j["name"] = m.Name;
    // Sizes and margins come in hundredths: 21000 becomes 210.0. Dividing by 100.0 and not 100
    // keeps fractions such as 101.6.
    j["width_mm"] = m.Width / 100.0;
    j["length_mm"] = m.Length / 100.0;
    // nlohmann reads a list of pairs that start with a string as an object, so this gives nested
    // keys and not an array.
    j["margins_mm"] = {{"top", m.Top / 100.0},
                       {"right", m.Right / 100.0},
                       {"bottom", m.Bottom / 100.0},
                       {"left", m.Left / 100.0}};
    j["default"] = isDefault;
    return j;
}

Json CapabilitiesJson(const TPrinterCapabilities& c) {
    Json j;
    j["uri"] = c.Uri;
    j["name"] = c.Name;
    j["info"] = c.Info;
    j["location"] = c.Location;
    j["model"] = c.MakeAndModel;
    j["state"] = c.State;
    j["state_reasons"] = c.StateReasons;
    j["accepting_jobs"] = c.AcceptingJobs;
    j["prints_as"] = PrintsAs(c);
    j["formats"] = c.DocumentFormats;
    // Made an array first, so a printer that names no resolutions gives [] and not null.
    auto resolutions = Json::array();
    for (const TPrinterResolution& r : c.Resolutions) resolutions.push_back(r.Text());
    j["resolutions"] = resolutions;
    // Without a default above 0 the value is null, so the key is there either way.
    j["default_resolution"] = c.DefaultResolution.X > 0 ? Json(c.DefaultResolution.Text()) : Json();
    auto raster = Json::array();
    for (const TPrinterResolution& r : c.RasterResolutions) raster.push_back(r.Text());
    j["raster_resolutions"] = raster;
    j["raster_types"] = c.RasterTypes;
    j["color_modes"] = c.ColorModes;
    j["default_color_mode"] = c.DefaultColorMode;
    j["copies"] = {{"min", c.CopiesMin}, {"max", c.CopiesMax}};
    auto media = Json::array();
    // The default is marked by comparing names; when DefaultMedia matches nothing in the list,
    // each entry has default false.
    for (const TPrinterMedia& m : c.Media) media.push_back(MediaJson(m, m.Name == c.DefaultMedia));
    j["media"] = media;
    return j;
}

void ShowCapabilities(const TPrinterCapabilities& c) {
    // Drops a row whose value is empty, so a property the printer does not report leaves no bare
    // label.
    auto line = [](const char* what, const std::string& value) {
        if (!value.empty()) std::cout << Column(what, 12) << value << "\n";
    };
    line("printer", c.Uri);
    line("name", c.Name);
    line("model", c.MakeAndModel);
    line("info", c.Info);
    line("location", c.Location);
    line("state", c.State + ": " + (c.StateReasons.empty() ? "none" : JoinNames(c.StateReasons)) +
                      (c.AcceptingJobs ? "" : " (not accepting jobs)"));
    line("prints as", PrintsAs(c));
    line("formats", JoinNames(c.DocumentFormats));
    line("resolutions", ResolutionNames(c.Resolutions) +
                            (c.DefaultResolution.X > 0 ? " (default " + c.DefaultResolution.Text() + ")"
                                                       : ""));
    // Tested here because " at " would make the value non-empty and get it past the test in the
    // lambda.
    if (!c.RasterTypes.empty())
        line("raster", JoinNames(c.RasterTypes) + " at " + ResolutionNames(c.RasterResolutions));
    line("colour", JoinNames(c.ColorModes) +
                       (c.DefaultColorMode.empty() ? "" : " (default " + c.DefaultColorMode + ")"));
    line("copies", c.CopiesMin == c.CopiesMax ? std::to_string(c.CopiesMin)
                                              : std::to_string(c.CopiesMin) + " to " +
                                                    std::to_string(c.CopiesMax));
    // The label stands on the first media row; later rows get blanks of the same width in its
    // place, so the names stay below each other.
    const char* what = "media";
    for (const TPrinterMedia& m : c.Media) {
        std::cout << Column(what, 12) << Column(m.Name, 24) << Column(m.SizeText(), 20)
                  << "margins " << Millimetres(m.Top) << ", " << Millimetres(m.Right) << ", " << Millimetres(m.Bottom)
                  << ", " << Millimetres(m.Left) << " mm" << (m.Name == c.DefaultMedia ? " (default)" : "")
                  << "\n";
        what = "";
    }
}

// One run of the command: the parser fills the fields, Run reads them. The member Json hides the
// alias of that name inside this struct, which is why Run spells out nlohmann::ordered_json.
struct TPrintersRun {
    std::string Printer;
    bool Json = false;
    bool Names = false;

    int Run() const {
        // A named printer comes first: Names has no effect then, and an exception from the queue
        // is not caught here but passes to the caller.
        if (!Printer.empty()) {
            const TPrintQueue queue(Printer);
            if (Json) std::cout << CapabilitiesJson(queue.Capabilities()).dump(2) << "\n";
            else ShowCapabilities(queue.Capabilities());
            return ExitDone;
        }
        const std::vector<TPrinterDestination> printers = Printers();
        // Tested before Names, so --json wins when both are given; with no printers it prints [].
        if (Json) {
            auto list = nlohmann::ordered_json::array();
            for (const TPrinterDestination& p : printers)
                list.push_back({{"name", p.Name},
                                {"default", p.IsDefault},
                                {"uri", p.Uri},
                                {"state", p.State},
                                {"info", p.Info},
                                {"location", p.Location},
                                {"model", p.MakeAndModel}});
            std::cout << list.dump(2) << "\n";
            return ExitDone;
        }
        for (const TPrinterDestination& p : printers) {
            if (Names) {
                std::cout << p.Name << "\n";
                continue;
            }
            std::cout << Column(p.Name + (p.IsDefault ? " (default)" : ""), 24)
                      << Column(p.State, 10) << Column(p.Uri, 40) << p.MakeAndModel << "\n";
        }
        // Written to the error stream, so the output stays empty for a program reading it, and the
        // result is still ExitDone. With --names even this is left out.
        if (printers.empty() && !Names)
            std::cerr << ErrorLine("CUPS knows no printers; give a printer's IPP address to "
                                   "--printer (ipp://host:631/ipp/print)")
                      << "\n";
        return ExitDone;
    }
};

}  // namespace

TCommand AddPrintersCommand(CLI::App& app) {
    // Shared because the options and the returned function outlive this call: the parser writes
    // into *run later, and the function's copy of the pointer keeps it alive. A local object would
    // be gone by the time of parsing.
    auto run = std::make_shared<TPrintersRun>();
    CLI::App* c = app.add_subcommand(
        "printers", "List the printers CUPS knows, or what one printer takes (--printer)");
    c->add_option("--printer", run->Printer,
                  "A CUPS printer's name or an IPP address: its resolutions, media with their "
                  "sizes and margins, formats and colour modes, as it says");
    c->add_flag("--json", run->Json, "Print the same as JSON");
    c->add_flag("--names", run->Names, "Only the printers' names, one a line");
    c->footer(
        "Each line: the printer's name (as --printer takes it), its state, its address and its\n"
        "make and model. With no CUPS scheduler running the list is empty.\n"
        "Examples:\n"
        "  barcd printers\n"
        "  barcd printers --printer labels\n"
        "  barcd printers --printer ipp://192.168.1.20:631/ipp/print --json\n"
        "  barcd report examples/labels-a4.json --printer office --media A4\n"
        "  barcd batch --db shop.db --table parcels --field itf14 --type ITF14 \\\n"
        "              --sheet parcel-4x6 --printer ipp://labels.local:631/ipp/print");
    return {c, [run] { return run->Run(); }};
}

}  // namespace barcd::cli
