#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

namespace postwick::gui {

// Lays its items side by side, in order, at their preferred widths. Where a line is short of
// that they narrow toward their minimums, and an item that does not fit even so starts the next
// line: a row of fields or buttons that cannot narrow below their words still fits a narrow
// column. Each line starts at the left and centres its items vertically; an item alone on a
// line never gets less than its minimum. A spacing of -1 is the parent's, as in Qt's own
// layouts.
class FlowLayout final : public QLayout {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlowLayout)

public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    [[nodiscard]] QLayoutItem* takeAt(int index) override;

    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    // One line holding every item.
    [[nodiscard]] QSize sizeHint() const override;
    // The widest item's minimum: anything narrower has a line of its own.
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    [[nodiscard]] int spacingOf(int spacing, QStyle::PixelMetric metric) const;
    // Places the items in the rectangle when `apply`; the height the lines take either way.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace postwick::gui
