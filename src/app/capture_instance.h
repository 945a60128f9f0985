#pragma once
// This process's structured-capture instance: its locked temporary folder,
// set up at the first scan and removed, with every scan cache in it, when the
// process ends.

#include "capture/temp_storage.h"

namespace korvel::app {

// The instance lock, set up on first use (stale folders of dead instances are
// removed first). Runs on the scan worker; a failure to take the lock reaches
// the caller and the next call tries again with a fresh id.
[[nodiscard]] capture::InstanceLock& ensure_structured_capture_instance();

// Releases the lock and deletes the instance folder; does nothing without an
// instance. The window calls it before it ends the process; it runs at
// process exit as well.
void remove_structured_capture_instance() noexcept;

}  // namespace korvel::app
