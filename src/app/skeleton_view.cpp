/*
 * Draws a skeleton in one of several fixed views, with view buttons above and notes below. The
 * outer widget receives a model and a chosen control, finds the bone to light up and passes both
 * to the canvas. The canvas works in cached stages: project the bones, fit the figure to the
 * widget, sort lines and joints by role, then paint a pixmap. Each setter drops just the stages it
 * makes stale, and painting or hit testing rebuilds what is needed. Captions and notes are
 * rewritten after each change so that screen readers get the same state.
 */
#include "app/skeleton_view.h"

#include "app/qt_text.h"
#include "app/widgets.h"
#include "common/text_forms.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace korvel::app {

namespace pres = korvel::presentation;

namespace {

// These sizes are in logical pixels, so they keep their apparent size on high-density screens.
constexpr double MARGIN = 12.0;
constexpr double HIT_RADIUS = 6.0;
constexpr double JOINT_RADIUS = 2.5;
constexpr double LIT_RADIUS = 6.5;

QColor colour(std::string_view hex) {
    // The length is passed along because a string_view need not end in a null character.
    return QColor(QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())));
}

double line_width(pres::BoneRole role) {
    switch (role) {
        case pres::BoneRole::chain:
            return 2.5;
        case pres::BoneRole::lit:
            return 3.5;
        case pres::BoneRole::plain:
        case pres::BoneRole::muted:
            break;
    }
    return 1.3;
}

// A bone's name, or its position in the table when it has none.
std::string bone_label(const pres::Skeleton& skeleton, std::int64_t bone) {
    // The bone must be a valid position in the table; it is not checked here.
    const std::string& name = skeleton.bones[static_cast<std::size_t>(bone)].name;
    return name.empty() ? common::position_text(bone) : name;
}

std::size_t at(std::int64_t index) { return static_cast<std::size_t>(index); }

// Up to this many distinct segments, lines take their role's width; beyond
// it every line is one pixel wide, which the painter draws far faster.
constexpr std::size_t DETAILED_SEGMENTS = 5000;

// A joint's dot, drawn once and stamped at every joint of its role.
QImage joint_stamp(const QColor& colour, qreal ratio) {
    // Room for the dot plus one logical pixel on each side for its smoothed edge, rounded up to
    // whole device pixels. Ratio 1 gives 7, and ratio 1.5 gives 10.5, so 11.
    const int side = static_cast<int>(std::ceil((2.0 * JOINT_RADIUS + 2.0) * ratio));
    QImage stamp(side, side, QImage::Format_ARGB32_Premultiplied);
    stamp.setDevicePixelRatio(ratio);
    stamp.fill(Qt::transparent);
    QPainter painter(&stamp);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The painter counts in logical pixels once the ratio is set, so the side is divided back: 11
    // / 1.5 / 2 is about 3.67.
    const double centre = side / ratio / 2.0;
    painter.drawEllipse(QPointF(centre, centre), JOINT_RADIUS, JOINT_RADIUS);
    return stamp;
}

}  // namespace

// The positions in the placed figure of one role's segments and joints.
struct SkeletonCanvas::RoleIndices {
    std::vector<std::size_t> segments;
    std::vector<std::size_t> joints;
};

SkeletonCanvas::SkeletonCanvas(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Skeleton"));
    // Tells Qt not to clear the widget before painting. paintEvent must therefore cover the whole
    // area, which the filled picture does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize SkeletonCanvas::sizeHint() const { return {320, 360}; }

QSize SkeletonCanvas::minimumSizeHint() const { return {120, 120}; }

// Accepts null, which leaves an empty canvas. All cached stages go, and so does the selection,
// since a bone's position means nothing in another skeleton.
void SkeletonCanvas::set_skeleton(std::shared_ptr<const pres::Skeleton> skeleton) {
    skeleton_ = std::move(skeleton);
    figures_ = {};
    selected_.reset();
    roles_.clear();
    placed_valid_ = false;
    picture_valid_ = false;
    update();
}

// The roles are kept, because they depend on the bones and the selection but not on the view.
void SkeletonCanvas::set_view(pres::SkeletonView view) {
    view_ = view;
    placed_valid_ = false;
    picture_valid_ = false;
    update();
}

void SkeletonCanvas::set_selected(std::optional<std::int64_t> bone) {
    // An unchanged selection needs no work, provided its roles have been worked out. Empty roles
    // mean they are still pending, so the call goes through.
    if (bone == selected_ && !roles_.empty()) {
        return;
    }
    selected_ = bone;
    roles_.clear();
    picture_valid_ = false;
    update();
}

const pres::SkeletonFigure& SkeletonCanvas::figure() {
    // One slot per view, filled on first use, so going back to an earlier view does not project
    // the skeleton again. Without a skeleton the slot gets an empty figure.
    std::optional<pres::SkeletonFigure>& figure = figures_[static_cast<std::size_t>(view_)];
    if (!figure) {
        figure = skeleton_ ? pres::project_skeleton(*skeleton_, view_) : pres::SkeletonFigure{};
    }
    return *figure;
}

void SkeletonCanvas::place() {
    // Comparing sizes here takes the place of a resize handler: after a resize, the next paint or
    // hit test sees the difference and fits the figure again.
    if (placed_valid_ && placed_size_ == size()) {
        return;
    }
    const pres::SkeletonFigure& shown = figure();
    const pres::PixelRect area{0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())};
    placed_ = pres::place_figure(shown, pres::fit_to_rect(shown.bounds, area, MARGIN));
    placed_size_ = size();
    placed_valid_ = true;
    // The picture was painted from the old positions, so it has to be rendered again.
    picture_valid_ = false;
}

std::optional<QPointF> SkeletonCanvas::joint_place(std::int64_t bone) {
    // Brings the positions up to date first, since this may be called before a paint. Joints in
    // figure() and placed_ share the same order, so an index found in one is used in the other.
    place();
    const std::vector<pres::SkeletonJoint>& joints = figure().joints;
    for (std::size_t i = 0; i < joints.size(); ++i) {
        if (joints[i].bone == bone) {
            return QPointF(placed_.joints[i].x, placed_.joints[i].y);
        }
    }
    // A bone without a joint in this view's figure has no place.
    return std::nullopt;
}

std::optional<std::int64_t> SkeletonCanvas::bone_at(QPointF point) {
    place();
    // The search runs on fitted positions, so the radius is the same on screen however far the
    // figure is scaled.
    const std::optional<std::size_t> joint = pres::joint_at(placed_, {point.x(), point.y()}, HIT_RADIUS);
    if (!joint) {
        return std::nullopt;
    }
    return figure().joints[*joint].bone;
}

void SkeletonCanvas::render() {
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels: 320 by 360 at ratio 2 becomes 640 by 720. Setting the
    // ratio next lets the drawing go on in logical coordinates.
    picture_ = QPixmap(size() * ratio);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(palette().color(QPalette::Base));
    // Roles are worked out only after a setter has cleared them. Without a skeleton they stay
    // empty, which does no harm because the empty figure gives the loops below nothing to look up.
    if (skeleton_ && roles_.size() != skeleton_->bones.size()) {
        roles_ = pres::bone_roles(*skeleton_, selected_);
    }
    const pres::SkeletonFigure& shown = figure();
    // Indexed by the role's enum value, so the four roles must have the values 0 to 3; a fifth
    // would need a larger array and a place in the drawing list below.
    std::array<RoleIndices, 4> by_role;
    for (std::size_t i = 0; i < shown.segments.size(); ++i) {
        by_role[static_cast<std::size_t>(pres::segment_role(roles_, shown.segments[i]))].segments.push_back(i);
    }
    for (std::size_t i = 0; i < shown.joints.size(); ++i) {
        by_role[static_cast<std::size_t>(roles_[at(shown.joints[i].bone)])].joints.push_back(i);
    }
    std::size_t segment_count = 0;
    for (RoleIndices& role : by_role) {
        // Duplicates are dropped within each role, before counting. Many bones can fall on the
        // same spot in a flat view, and only what is left counts towards the limit on detailed
        // lines.
        role.segments = pres::distinct_segments(placed_, role.segments);
        role.joints = pres::distinct_joints(placed_, role.joints);
        segment_count += role.segments.size();
    }
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing);
    // Later layers cover earlier ones, and within a layer the roles are painted in the listed
    // order, with lit last. A role whose layer is not 0, 1 or 2 would not be drawn at all.
    for (const int layer : {0, 1, 2}) {
        for (const pres::BoneRole role :
             {pres::BoneRole::muted, pres::BoneRole::plain, pres::BoneRole::chain, pres::BoneRole::lit}) {
            if (pres::draw_layer(role) == layer) {
                // With 5000 segments over all roles each role keeps its own width; with 5001 every
                // line becomes 1.0 wide.
                const double width = segment_count <= DETAILED_SEGMENTS ? line_width(role) : 1.0;
                paint_role(painter, role, by_role[static_cast<std::size_t>(role)], width);
            }
        }
    }
    picture_valid_ = true;
}

void SkeletonCanvas::paint_role(QPainter& painter, pres::BoneRole role, const RoleIndices& indices,
                                double width) const {
    // Lines are gathered so that one drawLines call covers the whole role with a single pen.
    QVector<QLineF> lines;
    lines.reserve(static_cast<qsizetype>(indices.segments.size()));
    for (const std::size_t i : indices.segments) {
        const auto& [from, to] = placed_.segments[i];
        lines.append(QLineF(from.x, from.y, to.x, to.y));
    }
    painter.setPen(QPen(colour(pres::line_colour(role)), width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLines(lines);
    // Lit joints are larger, outlined circles drawn one by one; the return then skips the stamp
    // used for the other roles.
    if (role == pres::BoneRole::lit) {
        painter.setPen(QPen(colour(pres::LIT_OUTLINE_COLOUR), 1.5));
        painter.setBrush(colour(pres::joint_colour(role)));
        for (const std::size_t i : indices.joints) {
            painter.drawEllipse(QPointF(placed_.joints[i].x, placed_.joints[i].y), LIT_RADIUS, LIT_RADIUS);
        }
        return;
    }
    // The stamp uses the density of the pixmap being painted, so it is copied without scaling.
    // drawImage places the top left corner, hence the offset of half the stamp, 3.5 at ratio 1, to
    // centre it on the joint.
    const QImage stamp = joint_stamp(colour(pres::joint_colour(role)), painter.device()->devicePixelRatioF());
    const QPointF offset(stamp.deviceIndependentSize().width() / 2.0, stamp.deviceIndependentSize().height() / 2.0);
    for (const std::size_t i : indices.joints) {
        painter.drawImage(QPointF(placed_.joints[i].x, placed_.joints[i].y) - offset, stamp);
    }
}

void SkeletonCanvas::paintEvent(QPaintEvent* /*event*/) {
    // Must come before the test below, because fitting the figure to a new size marks the picture
    // as stale.
    place();
    if (!picture_valid_ || picture_.deviceIndependentSize() != QSizeF(size())) {
        render();
    }
    // When nothing has changed, a repaint is just this copy of the finished picture.
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

bool SkeletonCanvas::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    // The event's position is relative to the widget, as the placed joints are, so it needs no
    // conversion.
    const std::optional<std::int64_t> bone = bone_at(help->pos());
    if (!bone || !skeleton_) {
        // Off a joint, a tip still open from an earlier one is closed.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), qt_text(bone_label(*skeleton_, *bone)), this);
    return true;
}

SkeletonView::SkeletonView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(2);
    auto* group = new QButtonGroup(this);
    for (const pres::SkeletonView view : pres::SKELETON_VIEWS) {
        auto* button = new QToolButton(this);
        button->setText(qt_text(pres::skeleton_view_label(view)));
        button->setAccessibleName(button->text());
        button->setCheckable(true);
        // Set before the signal is connected below. The handler uses canvas_ and the captions,
        // which don't exist yet at this point.
        button->setChecked(view == pres::SkeletonView::front);
        group->addButton(button);
        buttons->addWidget(button);
        buttons_[static_cast<std::size_t>(view)] = button;
        // The button group is exclusive by default, so a switch toggles one button off and another
        // on. Acting only on the "on" signal changes the view once.
        connect(button, &QToolButton::toggled, this, [this, view](bool on) {
            if (on) {
                canvas_->set_view(view);
                update_captions();
            }
        });
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    canvas_ = new SkeletonCanvas(this);
    layout->addWidget(canvas_, 1);
    up_axis_ = make_grey_label(this, QString());
    up_axis_->setWordWrap(true);
    up_axis_->hide();
    layout->addWidget(up_axis_);
    // A label's accessible name is its text: a screen reader reads the note.
    note_ = new WrappingLabel(this);
    note_->setStyleSheet(QStringLiteral("color: #555555;"));
    note_->setAccessibleDescription(QStringLiteral("Note under the skeleton"));
    note_->hide();
    layout->addWidget(note_);
    // Comes last because it writes to the buttons, the canvas and the axis label, which must all
    // exist by now.
    update_captions();
}

QAbstractButton* SkeletonView::view_button(pres::SkeletonView view) const {
    return buttons_[static_cast<std::size_t>(view)];
}

void SkeletonView::show_model(std::shared_ptr<const pres::LoadedSkeleton> model) {
    model_ = std::move(model);
    // Shares ownership of the whole loaded model while pointing at the skeleton inside it, so
    // nothing is copied and the model lives as long as the canvas uses it. A missing or failed
    // model clears the canvas.
    canvas_->set_skeleton(model_ && model_->ok ? std::shared_ptr<const pres::Skeleton>(model_, &model_->skeleton)
                                               : nullptr);
    // Must be reset before the captions are updated: a bone position from the previous model could
    // lie outside the new model's table.
    lit_.reset();
    update_note({});
    update_captions();
}

void SkeletonView::show_control(const std::optional<std::pair<std::string, std::string>>& control) {
    // Without a usable model or a control, this default value goes through the same steps.
    pres::SkeletonHighlight highlight;
    if (model_ && model_->ok && control) {
        highlight = pres::highlight_control(model_->skeleton, control->first, control->second);
    }
    lit_ = highlight.bone;
    canvas_->set_selected(lit_);
    update_note(highlight.notes);
    update_captions();
}

void SkeletonView::update_captions() {
    // True when at least one bone is drawn: with 10 bones, 9 left out still counts, but 10 left
    // out does not.
    const bool drawn = model_ && model_->ok && model_->skeleton.left_out < std::ssize(model_->skeleton.bones);
    const pres::UpAxis up = model_ && model_->ok ? model_->skeleton.up : pres::UpAxis::z;
    for (const pres::SkeletonView view : pres::SKELETON_VIEWS) {
        view_button(view)->setToolTip(qt_text(pres::skeleton_view_axes(view, up)));
    }
    up_axis_->setText(qt_text(pres::up_axis_note(up)));
    up_axis_->setVisible(drawn);
    // With no figure to describe, a screen reader gets just the model's name, or nothing when
    // there is no model.
    if (!drawn) {
        canvas_->setAccessibleDescription(model_ ? qt_text(model_->name) : QString());
        return;
    }
    // Kept in a named variable because the caption call receives only a view of this text.
    const std::string lit = lit_ ? bone_label(model_->skeleton, *lit_) : std::string();
    canvas_->setAccessibleDescription(qt_text(pres::skeleton_caption(
        model_->name, canvas_->view(), up, lit_ ? std::optional<std::string_view>(lit) : std::nullopt)));
}

// Rebuilds the note from nothing on each call, so passing an empty list removes the notes of the
// previous control. The model's own lines come first, then the control's.
void SkeletonView::update_note(const std::vector<std::string>& control_notes) {
    QStringList lines;
    if (model_ && !model_->ok) {
        lines << QStringLiteral("The skeleton cannot be drawn: ") + qt_text(model_->message);
    } else if (model_) {
        for (const std::string& line : pres::skeleton_notes(model_->skeleton)) {
            lines << qt_text(line);
        }
    }
    for (const std::string& line : control_notes) {
        lines << qt_text(line);
    }
    note_->setText(lines.join(QLatin1Char('\n')));
    // A hidden label takes no room in the layout, so the canvas gets the space when there is
    // nothing to say.
    note_->setVisible(!lines.isEmpty());
}

}  // namespace korvel::app
