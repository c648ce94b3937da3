/*
 * Passes each report class's ClassInfo to RegisterClass, which is how a component file can name
 * these classes.
 */
#include "platform/report/ReportClasses.h"

#include "platform/report/Labels.h"
#include "platform/report/QuickRep.h"

namespace barcd {

void RegisterReportClasses() {
    RegisterClass(TQuickRep::ClassInfo());
    RegisterClass(TQRBand::ClassInfo());
    RegisterClass(TQRLabel::ClassInfo());
    RegisterClass(TQRDBText::ClassInfo());
    RegisterClass(TQRSysData::ClassInfo());
}

}  // namespace barcd
