#pragma once
// The report classes files can create by name.
namespace barcd {

// TQuickRep, TQRBand, TQRLabel, TQRDBText and TQRSysData; registering again does nothing.
void RegisterReportClasses();

}  // namespace barcd
