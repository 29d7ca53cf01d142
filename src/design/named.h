#pragma once
// A control's name in its window's design, as its object name: tests and accessibility
// tools find private controls by it.

#include <QLatin1String>
#include <QObject>

namespace tabulim {

template <class T>
T* Named(T* control, const char* name) {
  control->setObjectName(QLatin1String(name));
  return control;
}

}  // namespace tabulim
