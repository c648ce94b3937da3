#pragma once
// The options that describe one symbol, shared by the commands that draw one.
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "Barcd4/PrintBarcode.h"

namespace barcd::cli {

struct TSymbolOptions {
    // As given on the command line; Resolve reads the numbers strictly.
    std::string Type;
    std::string Text;  // UTF-8 as given
    std::string DpiText = "96";
    std::string ScreenDpiText = "96";
    std::string WidthText;
    std::string HeightText;
    std::string WidthInText;
    std::string HeightInText;
    std::string MagnificationText;
    bool ClearZone = true;
    bool AutoSizing = true;
    bool AutoPosition = false;
    std::string BarColor = "#000000";
    std::string Color = "#ffffff";
    bool OwnCanvas = false;

    // After Resolve: the numbers, or none where the option was not given.
    int Dpi = 96;
    int ScreenDpi = 96;
    std::optional<int> Width;
    std::optional<int> Height;
    std::optional<double> WidthInches;
    std::optional<double> HeightInches;
    std::optional<double> Magnification;

    CLI::Option* TextOpt = nullptr;
    CLI::Option* AutoSizingOpt = nullptr;
    CLI::Option* AutoPositionOpt = nullptr;
    CLI::Option* ClearZoneOpt = nullptr;

    void AddTo(CLI::App& command);
    // Reads the numbers; EUsage names the option of a value that is not a number in range.
    void Resolve();
};

// A control configured from the options through its property description, inherited
// properties first, then its own in declaration order, as a form file is read. With a data
// source its DataField and DataSource are set instead of its Text. The screen resolution
// must already be set. EUsage for a text the control cannot take.
std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolOptions& options,
                                           TDataSource* dataSource = nullptr,
                                           const std::string& dataField = {});

}  // namespace barcd::cli
