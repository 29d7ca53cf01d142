#pragma once
// What the windows use of the desktop, handed to them together. Tests replace any of
// these with their own; the program uses the real ones.

#include "platform/clock.h"
#include "platform/message_boxes.h"
#include "platform/shell.h"
#include "platform/sound.h"

#include <QString>

#include <functional>
#include <memory>

namespace tabulim {

struct Services {
  Clock* clock = nullptr;
  MessageBoxes* boxes = nullptr;
  SoundPlayer* sound = nullptr;
  Shell* shell = nullptr;
  // Whether files can be made in a folder; empty asks the file system.
  std::function<bool(const QString& folder)> folderWritable;
};

// Owns the real services and fills in whatever a caller left empty.
class DesktopServices {
 public:
  explicit DesktopServices(Services given = {});
  ~DesktopServices();
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;
  const Services& Get() const { return services_; }

 private:
  std::unique_ptr<SystemClock> clock_;
  std::unique_ptr<QtMessageBoxes> boxes_;
  std::unique_ptr<QtSoundPlayer> sound_;
  std::unique_ptr<DesktopShell> shell_;
  Services services_;
};

}  // namespace tabulim
