/*
 * Hands the form control's class description to the component palette on request.
 */
#include "Barcd4/Register.h"

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Palette.h"

namespace barcd::Barcd4 {

void Register() { RegisterComponents("Additional", {&TPrintBarcode::ClassInfo()}); }

}  // namespace barcd::Barcd4
