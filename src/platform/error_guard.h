#pragma once
// Runs an event handler; an error escaping it ends only that handler and is shown in
// the standard error box.

#include "platform/message_boxes.h"

#include <functional>

namespace tabulim {

// Returns false when the action ended with an error (already shown).
bool RunGuarded(MessageBoxes& boxes, const std::function<void()>& action);

}  // namespace tabulim
