/*
 * Runs a callback and turns a thrown TabulimError or std::exception into an error box and a false
 * result; other thrown types pass through.
 */
#include "platform/error_guard.h"

#include "platform/tabulim_error.h"

#include <exception>

namespace tabulim {

bool RunGuarded(MessageBoxes& boxes, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const TabulimError& e) {
    boxes.ShowError(e.Message());
  } catch (const std::exception& e) {
    boxes.ShowError(QString::fromLocal8Bit(e.what()));
  }
  return false;
}

}  // namespace tabulim
