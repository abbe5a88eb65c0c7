#include "StorageLog.h"

#include "ToneCore/Diagnostics.h"

namespace tone::storagelog {

namespace {
// Storage problems get a channel of their own beside capture, engine and ui.
constexpr LogChannel storage{"storage"};
}  // namespace

void problem(std::string_view message) { storage.error(message); }

}  // namespace tone::storagelog
