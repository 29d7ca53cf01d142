#pragma once
// A window's private controls, found as Qt tests find them: by their object names.

#include <QObject>
#include <QString>
#include <QWidget>

namespace tabulim::testing {

// The window a control belongs to: the nearest window among its parents.
inline const QObject* OwningWindow(const QObject& control) {
  for (const QObject* o = control.parent(); o; o = o->parent()) {
    const auto* widget = qobject_cast<const QWidget*>(o);
    if (widget && widget->isWindow()) return o;
  }
  return nullptr;
}

// The control of `window` named `name`; the controls of the dialogs it owns are theirs,
// not its. Null when it has none.
template <class T>
T* FindControl(const QObject& window, const QString& name) {
  for (T* found : window.findChildren<T*>(name))
    if (OwningWindow(*found) == &window) return found;
  return nullptr;
}

}  // namespace tabulim::testing
