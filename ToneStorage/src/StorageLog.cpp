#include "StorageLog.h"

#include "ToneCore/Diagnostics.h"

namespace tone::storagelog {

namespace {
// A category of its own beside capture, engine and ui: those name selection capture, the
// tone-meter pipeline and a channel nothing writes to, so a damaged settings or history file
// filed under any of them would mislead whoever filters the journal by category. The line
// still carries the program's identifier, so `journalctl -t vq.Quorvel` shows it.
constexpr LogChannel storage{"storage"};
}  // namespace

void problem(std::string_view message) { storage.error(message); }

}  // namespace tone::storagelog
