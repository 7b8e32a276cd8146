// The studio's key actions: an input keyed at the play head, a key removed; see project.h.
#include "studio_window.h"

namespace studio {

bool StudioWindow::keyInput(const std::string& element, const std::string& property,
                            const std::string& value, std::string& result, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const double now = timeline_.time();
  if (!edit([&](std::string& e) { return project_.keyInput(i, property, value, now, result, e); },
            error))
    return false;
  setStatus("Keyed: " + result);
  return true;
}

bool StudioWindow::unkeyInput(const std::string& element, const std::string& property,
                              std::string& result, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const double now = timeline_.time();
  if (!edit([&](std::string& e) { return project_.unkeyInput(i, property, now, result, e); },
            error))
    return false;
  setStatus("Unkeyed: " + result);
  return true;
}

}  // namespace studio
