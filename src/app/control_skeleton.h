#pragma once
// Where the skeleton picture appears in the Scan Models tab: beside the
// controls table of a single-model result, lighting the selected control,
// and in a control's Details dialog, for the first model that holds it with
// a list to pick another.

#include "presentation/scan_rows.h"

#include <filesystem>
#include <optional>

class QWidget;

namespace korvel::app {

class ControlsPanel;

// The narrowest the picture is shown; below it the picture is hidden and the
// panel takes the whole width.
inline constexpr int SKELETON_MIN_WIDTH = 200;

// Puts the skeleton of `model` to the right of the panel's table, following
// the panel's selection, and gives back the panel. The table never gets
// narrower than its columns: when the panel is too narrow for both, the
// picture is hidden.
ControlsPanel* with_skeleton_beside(ControlsPanel* panel, const std::filesystem::path& model);

// A widget holding `details` and, to its right, the skeleton of the first of
// the control's models with the control lit, and a list to pick another,
// which shows the paths within `scanned` (the scan's target).
[[nodiscard]] QWidget* with_control_skeleton(QWidget* parent, QWidget* details, const presentation::ControlRow& row,
                                             const std::optional<std::filesystem::path>& scanned);

}  // namespace korvel::app
