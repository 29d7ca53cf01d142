#pragma once
// The look of the standard boxes (messages, questions, input), in the design's colours.

class QApplication;

namespace tabulim {

void ApplyDesignStyle(QApplication& app);

}  // namespace tabulim
