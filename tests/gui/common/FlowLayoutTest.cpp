#include "gui/common/FlowLayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QWidget>

namespace postwick::gui {
namespace {

// A widget that wants `hint` and takes no less than `least` across.
class Piece final : public QWidget {
public:
    Piece(QSize hint, int least)
        : m_hint(hint)
        , m_least(least)
    {
    }
    [[nodiscard]] QSize sizeHint() const override { return m_hint; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {m_least, m_hint.height()}; }

private:
    QSize m_hint;
    int m_least;
};

struct Row {
    QWidget box;
    FlowLayout* flow = new FlowLayout(10, 5, &box);
    std::vector<Piece*> pieces;

    explicit Row(const std::vector<std::pair<QSize, int>>& sizes)
    {
        for (const auto& [hint, least] : sizes) {
            pieces.push_back(new Piece(hint, least));
            flow->addWidget(pieces.back());
        }
    }
    // Lays the row out at that width, as tall as it says it needs there.
    void layOut(int width)
    {
        box.resize(width, flow->heightForWidth(width));
        flow->setGeometry(box.rect());
    }
};

TEST(FlowLayoutTest, NarrowerWidths_ItemsNarrowThenWrapInOrder_EachLineCentredAndAsTallAsItsTallest)
{
    struct Case {
        int width;
        std::vector<QRect> placed;
        int height;
    };
    const std::vector<Case> cases = {
        // All on one line at their preferred widths; the shorter ones centred on the tallest.
        {400, {QRect(0, 5, 100, 20), QRect(110, 0, 80, 30), QRect(200, 5, 120, 20)}, 30},
        // Still one line: the 70 pixels short come off the two that can narrow, 60 to 30.
        {250, {QRect(0, 5, 54, 20), QRect(64, 0, 80, 30), QRect(154, 5, 96, 20)}, 30},
        // The third does not fit even at its minimum: it goes on below, at the left.
        {200, {QRect(0, 5, 100, 20), QRect(110, 0, 80, 30), QRect(0, 35, 120, 20)}, 55},
        // One a line; the widest narrows to the line, its minimum allowing.
        {110, {QRect(0, 0, 100, 20), QRect(0, 25, 80, 30), QRect(0, 60, 110, 20)}, 80},
        // Never below its minimum, even where that leaves the line.
        {60, {QRect(0, 0, 60, 20), QRect(0, 25, 80, 30), QRect(0, 60, 90, 20)}, 80},
    };
    Row row({{QSize(100, 20), 40}, {QSize(80, 30), 80}, {QSize(120, 20), 90}});
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        row.layOut(c.width);
        EXPECT_EQ(row.box.height(), c.height);
        for (std::size_t i = 0; i < c.placed.size(); ++i) {
            EXPECT_EQ(row.pieces[i]->geometry(), c.placed[i]) << "piece " << i;
        }
    }
    // Wants one line; needs the widest minimum.
    EXPECT_EQ(row.flow->sizeHint(), QSize(320, 30));
    EXPECT_EQ(row.flow->minimumSize(), QSize(90, 30));
}

TEST(FlowLayoutTest, HiddenItem_TakesNoRoom)
{
    Row row({{QSize(100, 20), 100}, {QSize(80, 30), 80}, {QSize(120, 20), 120}});
    row.pieces[1]->hide();
    row.layOut(230);
    EXPECT_EQ(row.pieces[2]->geometry(), QRect(110, 0, 120, 20));
    EXPECT_EQ(row.box.height(), 20);
    EXPECT_EQ(row.flow->sizeHint(), QSize(230, 20));
}

} // namespace
} // namespace postwick::gui
