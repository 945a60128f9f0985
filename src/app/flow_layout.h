#pragma once
// A layout that places its items side by side at their preferred widths and
// starts a new line when the next item does not fit, so that a row of
// filters or counts stays whole in a narrow window instead of being cut.

#include <QLayout>

#include <memory>
#include <vector>

namespace korvel::app {

class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int horizontal_spacing, int vertical_spacing);
    ~FlowLayout() override;
    FlowLayout(const FlowLayout&) = delete;
    FlowLayout& operator=(const FlowLayout&) = delete;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    // Every item on one line.
    [[nodiscard]] QSize sizeHint() const override;
    // The widest item alone on its line.
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items inside `rect` (only measures unless `apply`) and
    // returns the height they take.
    int arrange(const QRect& rect, bool apply) const;

    std::vector<std::unique_ptr<QLayoutItem>> items_;
    int horizontal_spacing_ = 0;
    int vertical_spacing_ = 0;
};

}  // namespace korvel::app
