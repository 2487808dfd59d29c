/*
 * Loads the named UI file, and reports success even without one.
 */
#include "ui/ScreenTemplate.h"

bool ScreenTemplate::OnLoad() {
    if (!template_ui.IsEmpty()) LoadUI(template_ui.Get());
    return true;
}
