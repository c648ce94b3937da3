#pragma once
// The options that describe one symbol, shared by the commands that draw one.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Barcd4/PrintBarcode.h"
#include "render/Preflight.h"
#include "render/SymbolRequest.h"
#include "render/TypeNames.h"

namespace barcd::cli {

struct TSymbolOptions {
    // As given on the command line; Resolve reads the numbers strictly.
    std::string Type;
    std::string Text;  // UTF-8 as given
    std::string Gs1;   // application identifiers in brackets, for EAN128
    std::string DpiText;
    std::string ScreenDpiText = "96";
    std::string WidthText;
    std::string HeightText;
    std::string WidthInText;
    std::string HeightInText;
    std::string MagnificationText;
    std::string ModuleText;
    std::string BarHeightText;
    bool ClearZone = true;
    bool AutoSizing = true;
    bool AutoPosition = false;
    std::string BarColor = "#000000";
    std::string Color = "#ffffff";
    bool OwnCanvas = false;
    bool Hrt = false;  // the text people read, under the symbols that carry none
    // What a symbol that fails its verdict comes to (AddVerdictTo).
    bool Lenient = false;
    bool Strict = false;

    // After Resolve: the numbers, or none where the option was not given.
    std::optional<TTypeChoice> TypeChoice;
    int Dpi = 96;
    bool DpiGiven = false;
    int ScreenDpi = 96;
    std::optional<int> Width;
    std::optional<int> Height;
    std::optional<double> WidthInches;
    std::optional<double> HeightInches;
    std::optional<double> Magnification;
    std::optional<double> ModuleMm;     // the narrow element asked for
    std::optional<double> BarHeightMm;  // the bars' height asked for

    bool WidthGiven() const { return Width || WidthInches; }
    bool HeightGiven() const { return Height || HeightInches; }

    CLI::Option* TypeOpt = nullptr;
    CLI::Option* DpiOpt = nullptr;
    CLI::Option* TextOpt = nullptr;
    CLI::Option* Gs1Opt = nullptr;
    CLI::Option* AutoSizingOpt = nullptr;
    CLI::Option* AutoPositionOpt = nullptr;
    CLI::Option* ClearZoneOpt = nullptr;
    CLI::Option* HrtOpt = nullptr;

    // withText adds --text and --gs1 (commands that draw one symbol).
    void AddTo(CLI::App& command, bool withText = true);
    // The sizes (AddTo adds them), then the colours, quiet zones and the text under the bars.
    void AddSizesTo(CLI::App& command);
    void AddLookTo(CLI::App& command);
    // --lenient and --strict, for commands that write what they draw; what fails is said in
    // the words of `what` ("writes no file").
    void AddVerdictTo(CLI::App& command, const std::string& what);
    TVerdictPolicy Policy() const { return {Lenient, Strict}; }
    // --hrt, or --gs1, which implies it.
    bool HrtWanted() const { return Hrt || (Gs1Opt && Gs1Opt->count() > 0); }
    // Reads the numbers and the type; EUsage names the option of a value that is not a
    // number in range. A type is needed unless --gs1 gives one (EAN128).
    void Resolve(bool typeNeeded = true);
    // Vector files default to 1200 dpi so that whole pixels do not shrink the symbol;
    // images keep 96 unless --dpi is given.
    int DpiFor(bool vectorOutput) const { return DpiGiven || !vectorOutput ? Dpi : 1200; }
    // The text to draw, in Latin-1: --text, or the EAN-128 text built from --gs1. EUsage
    // naming the option when it cannot be.
    std::string GivenText() const;
    // After Resolve: what the options ask of the symbol, as the drawing takes it.
    TSymbolRequest Request() const;
};

// A control configured from the options through its property description, inherited
// properties first, then its own in declaration order, as a form file is read. With a data
// source its DataField and DataSource are set instead of its Text. The screen resolution
// must already be set. EUsage for a text the control cannot take.
std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolOptions& options,
                                           TDataSource* dataSource = nullptr,
                                           const std::string& dataField = {});
// The same for a type of its own and a text already in Latin-1 (ignored with a data source).
std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolOptions& options, TTypeChoice type,
                                           const std::string& latin1Text,
                                           TDataSource* dataSource, const std::string& dataField);

// A bound control after its data changed: the binding padded the value as the component's
// type wants; a type with a prefix gets here the text it is drawn from, padded
// as its own row says. The reason when the value's length cannot be the type's, else empty.
std::string CompleteBoundText(TPrintBarcode& control, const TTypeChoice& type,
                              const std::string& value);

// Options the type ignores, and a magnification clamped or ignored, each one line naming
// the option and the value used. bc is the control the options configured, dpi the
// resolution it is drawn at.
std::vector<std::string> IgnoredOptionWarnings(const TSymbolOptions& options, TTypeChoice type,
                                               const TPrintBarcode& bc, int dpi);

}  // namespace barcd::cli
