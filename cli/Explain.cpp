/*
 * Turns a finished drawing and its verdict into one JSON object, returned as a single line of text
 * with no final newline. Bounds come from the control, operations and problems from the drawing
 * and its report, and the verdict goes in last as a nested object. Optional parts are left out
 * when they are empty, so a reader must test for a key before using it.
 */
#include "cli/Explain.h"

#include <nlohmann/json.hpp>

#include "platform/core/Latin1.h"

namespace barcd::cli {

std::string ExplainJson(const TPrintBarcode& bc, const TDrawing& d, const TVerdict& verdict) {
    using json = nlohmann::ordered_json;
    // ordered_json keeps keys in the order they are assigned, so moving a block below moves its
    // field in the output.
    json out;
    out["bounds"] = {{"left", bc.GetLeft()},
                     {"top", bc.GetTop()},
                     {"width", bc.GetWidth()},
                     {"height", bc.GetHeight()}};
    out["resolution"] = {{"x", d.Report.PixelsPerInchX}, {"y", d.Report.PixelsPerInchY}};
    // Serves both operation lists, so they share one shape. Whatever is not a Rect is written as
    // text; a new kind would need its own branch.
    auto opJson = [](const TRecordedOp& op) -> json {
        if (op.Kind == TRecordedOp::TKind::Rect)
            return {{"op", "rect"},
                    {"x1", op.Rect.Left},
                    {"y1", op.Rect.Top},
                    {"x2", op.Rect.Right},
                    {"y2", op.Rect.Bottom},
                    {"pen", ColorToHex(op.Pen.Color)},
                    {"brush", ColorToHex(op.Brush.Color)}};
        return {{"op", "text"},
                {"x", op.At.X},
                {"y", op.At.Y},
                {"text", op.Text},
                {"font", Latin1ToUtf8(op.Font.Name)},
                {"height", op.Font.Height},
                {"bold", op.Font.IsBold()}};
    };
    json ops = json::array();
    for (const auto& op : d.ControlOps) ops.push_back(opJson(op));
    out["ops"] = std::move(ops);
    // What barcd adds to the component's drawing: the caption.
    if (!d.HostOps.empty()) {
        json host = json::array();
        for (const auto& op : d.HostOps) host.push_back(opJson(op));
        out["host"] = std::move(host);
    }
    const TBarCodeType type = bc.GetBarCodeType();
    if (type == TBarCodeType::Code128 || type == TBarCodeType::EAN128)
        out["values"] = d.Report.Values;
    if (!d.Report.EncodedText.empty()) out["encoded"] = Latin1ToUtf8(d.Report.EncodedText);
    if (!d.Report.Drawn()) {
        out["problem"] = d.Report.ProblemText;
        out["problemKind"] = ProblemName(d.Report.Problem);
        // Zero stands for no position, and the key is then absent.
        if (d.Report.ProblemPosition) out["problemPosition"] = d.Report.ProblemPosition;
    }
    if (!d.Report.Warnings.empty()) {
        // The first warning's text is also given by itself; front() is valid because the list was
        // just found not to be empty.
        out["warning"] = d.Report.Warnings.front().Text;
        json warnings = json::array();
        for (const auto& w : d.Report.Warnings) {
            json item = {{"kind", WarningName(w.Kind)}, {"text", w.Text}};
            if (w.Position) item["position"] = w.Position;
            warnings.push_back(std::move(item));
        }
        out["warnings"] = std::move(warnings);
    }
    json v = {{"code", VerdictCodeName(verdict.Code)}};
    if (!verdict.Why.empty()) v["why"] = verdict.Why;
    if (!verdict.Warnings.empty()) v["warnings"] = verdict.Warnings;
    out["verdict"] = std::move(v);
    return out.dump();
}

}  // namespace barcd::cli
