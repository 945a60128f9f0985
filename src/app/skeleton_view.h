#pragma once
// A picture of a model's bind-pose skeleton standing along its up axis:
// front, side or top, chosen by three small buttons, fitted to the widget; a
// bone's name as the tool tip of its joint; the selected bone control lit
// with its chain up to the root; and under the picture which axis is up and
// the lines about bones left out or what is lit. Screen readers get the
// picture's caption as its description and the note's text as its name.
//
// The projection is computed once per model and view and the drawing once
// per size, view and selection, kept as a pixmap, so a paint only copies it.

#include "presentation/skeleton_drawing.h"

#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QPainter;

namespace korvel::app {

// The drawing surface.
class SkeletonCanvas : public QWidget {
    Q_OBJECT

public:
    explicit SkeletonCanvas(QWidget* parent);

    void set_skeleton(std::shared_ptr<const presentation::Skeleton> skeleton);
    void set_view(presentation::SkeletonView view);
    void set_selected(std::optional<std::int64_t> bone);

    [[nodiscard]] presentation::SkeletonView view() const { return view_; }
    // Where a drawn bone's joint is painted, in widget pixels.
    [[nodiscard]] std::optional<QPointF> joint_place(std::int64_t bone);
    // The bone whose joint lies under `point`, within a few pixels.
    [[nodiscard]] std::optional<std::int64_t> bone_at(QPointF point);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    const presentation::SkeletonFigure& figure();
    // Fits the figure to the current size when the size or view changed.
    void place();
    void render();
    struct RoleIndices;
    void paint_role(QPainter& painter, presentation::BoneRole role, const RoleIndices& indices, double width) const;

    std::shared_ptr<const presentation::Skeleton> skeleton_;
    presentation::SkeletonView view_ = presentation::SkeletonView::front;
    std::array<std::optional<presentation::SkeletonFigure>, 3> figures_;  // by view, filled when first shown
    std::optional<std::int64_t> selected_;
    std::vector<presentation::BoneRole> roles_;
    presentation::PlacedFigure placed_;
    QSize placed_size_;
    bool placed_valid_ = false;
    QPixmap picture_;
    bool picture_valid_ = false;
};

// The canvas with its view buttons and the note lines under it.
class SkeletonView : public QWidget {
    Q_OBJECT

public:
    explicit SkeletonView(QWidget* parent);

    // The skeleton of a model (nothing: the picture empties); an unreadable
    // bone table shows why under an empty picture.
    void show_model(std::shared_ptr<const presentation::LoadedSkeleton> model);
    // The selected control (literal, "Bone" or "Flex"), or none: unlit.
    void show_control(const std::optional<std::pair<std::string, std::string>>& control);

    [[nodiscard]] SkeletonCanvas* canvas() const { return canvas_; }
    [[nodiscard]] QLabel* note() const { return note_; }
    [[nodiscard]] QLabel* up_axis() const { return up_axis_; }
    [[nodiscard]] QAbstractButton* view_button(presentation::SkeletonView view) const;

private:
    void update_note(const std::vector<std::string>& control_notes);
    // The up axis line, the view buttons' tool tips and the picture's
    // description, after a change of model, view or lit bone.
    void update_captions();

    std::shared_ptr<const presentation::LoadedSkeleton> model_;
    std::optional<std::int64_t> lit_;
    std::array<QAbstractButton*, 3> buttons_{};
    SkeletonCanvas* canvas_ = nullptr;
    QLabel* up_axis_ = nullptr;
    QLabel* note_ = nullptr;
};

}  // namespace korvel::app
