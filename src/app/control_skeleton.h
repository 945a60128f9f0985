#pragma once
// Where the skeleton picture appears in the Scan Models tab: beside the
// controls table of a single-model result, lighting the selected control,
// and in a control's Details dialog, for the first model that holds it with
// a list to pick another.

#include "presentation/scan_rows.h"

#include <filesystem>

class QWidget;

namespace korvel::app {

class ControlsPanel;

// The narrowest the picture is shown; below it the picture is hidden and the
// panel takes the whole width.
inline constexpr int SKELETON_MIN_WIDTH = 200;

// A widget holding `panel` and, to its right, the skeleton of `model`, which
// follows the panel's selection. The panel never gets narrower than its own
// minimum or its table's columns: when the window is too narrow for both,
// the picture is hidden.
[[nodiscard]] QWidget* with_skeleton_beside(QWidget* parent, ControlsPanel* panel, const std::filesystem::path& model);

// A widget holding `details` and, to its right, the skeleton of the first of
// the control's models with the control lit, and a list to pick another.
[[nodiscard]] QWidget* with_control_skeleton(QWidget* parent, QWidget* details, const presentation::ControlRow& row);

}  // namespace korvel::app
