#pragma once
// The options that describe one symbol, shared by the commands that draw one.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "Barcd4/PrintBarcode.h"

namespace barcd::cli {

struct TSymbolOptions {
    std::string Type;
    std::string Text;  // UTF-8 as given
    int Dpi = 96;
    int ScreenDpi = 96;
    int Width = 0;
    int Height = 0;
    double WidthInches = 0;
    double HeightInches = 0;
    double Magnification = 1.0;
    bool ClearZone = true;
    bool AutoSizing = true;
    bool AutoPosition = false;
    std::string BarColor = "#000000";
    std::string Color = "#ffffff";
    bool OwnCanvas = false;

    CLI::Option* WidthOpt = nullptr;
    CLI::Option* HeightOpt = nullptr;
    CLI::Option* WidthInOpt = nullptr;
    CLI::Option* HeightInOpt = nullptr;
    CLI::Option* MagnificationOpt = nullptr;
    CLI::Option* AutoSizingOpt = nullptr;
    CLI::Option* AutoPositionOpt = nullptr;
    CLI::Option* ClearZoneOpt = nullptr;

    void AddTo(CLI::App& command);
};

// A control configured from the options, its properties set in the order a form file sets
// them. Throws CLI::ValidationError for values the control cannot take.
std::unique_ptr<TPrintBarcode> MakeBarcode(const TSymbolOptions& options);

}  // namespace barcd::cli
