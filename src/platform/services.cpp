/*
 * Gives its owner four usable services: each pointer the caller left null gets a real object held
 * here, so those pointers last only as long as this object; folderWritable passes unchanged.
 */
#include "platform/services.h"

namespace tabulim {

DesktopServices::DesktopServices(Services given) : services_(given) {
  if (!services_.clock) {
    clock_ = std::make_unique<SystemClock>();
    services_.clock = clock_.get();
  }
  if (!services_.boxes) {
    boxes_ = std::make_unique<QtMessageBoxes>();
    services_.boxes = boxes_.get();
  }
  if (!services_.sound) {
    sound_ = std::make_unique<QtSoundPlayer>();
    services_.sound = sound_.get();
  }
  if (!services_.shell) {
    shell_ = std::make_unique<DesktopShell>();
    services_.shell = shell_.get();
  }
}

DesktopServices::~DesktopServices() = default;

}  // namespace tabulim
