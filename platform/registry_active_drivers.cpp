// The synthesised drivers key: HKEY_LOCAL_MACHINE\Drivers\Active and everything below it come
// from the machine (the serial devices present), not from the file.
#include <utility>

#include "platform/registry_model.h"

namespace platform::registry::detail {

Synthetic synthesise(const SyntheticProvider& provider) {
  Synthetic out;
  if (!provider) return out;
  for (auto& key : provider()) {
    Path path = active_drivers();
    auto rel = split_key(L"HKEY_LOCAL_MACHINE\\" + key.path);
    if (!rel || rel->size() < 2) continue;
    path.insert(path.end(), rel->begin() + 1, rel->end());
    out.paths.push_back(std::move(path));
    out.values.push_back(std::move(key.values));
  }
  return out;
}

}  // namespace platform::registry::detail
