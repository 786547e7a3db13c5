#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "core/stores/ChangeNotifier.h"
#include "core/stores/DeskNotices.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace postwick::gui::newlabel {

// The desk's notices about purchases across the top of the New Label page: one line per
// purchase, wrapped to the page's width, each with its Close button (reached with Tab). A line
// goes only when the clerk closes it or what it asked is done; nothing the form does touches
// it. The list takes at most the room the page gives it and scrolls beyond it, saying how many
// lines it holds; its view is never shorter than its tallest line. Words are listed in the order
// first said; one that arrives is scrolled into view, and the line the keyboard is on is always
// whole in view. Hidden while there is none.
class DeskNoticeList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeskNoticeList)

public:
    explicit DeskNoticeList(stores::DeskNotices& notices, QWidget* parent = nullptr);
    ~DeskNoticeList() override;

    // The most the list takes of the page's height; it scrolls beyond. It shows one line at
    // least, however little room there is.
    void setRoom(int pixels);

signals:
    // The clerk closed the last line from the keyboard: the focus goes back to the page.
    void emptiedUnderFocus();

private:
    static constexpr int symbolPoints = 14;
    static constexpr int rowSpacing = 6;

    struct Line {
        stores::DeskNotice notice;
        QWidget* row = nullptr;
        QLabel* text = nullptr;
        QPushButton* close = nullptr;
    };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Runs the step on a later turn, once however often it is asked for before then.
    void queueOnce(bool& queued, void (DeskNoticeList::*step)());
    void queueRebuild();
    void rebuild();
    [[nodiscard]] Line makeLine(const stores::DeskNotice& notice);
    // Puts the focus back after the lines were made again, when it was on the old lines[at];
    // `seen` are the words whose lines were whole in view.
    void refocus(const std::vector<Line>& old, std::size_t at, bool onClose,
                 const std::optional<stores::DeskNotice>& closedByClerk, const std::vector<stores::DeskNotice>& seen);
    [[nodiscard]] const Line* shown(const std::function<bool(const stores::DeskNotice&)>& which) const;
    [[nodiscard]] const Line* lineOf(const QWidget* widget) const;
    [[nodiscard]] bool wholeInView(const QWidget& row) const;
    // Scrolls the line to keep in view whole into view once the lines are laid out; the focus
    // does not stay on a line that went out of view for it.
    void queueKeepInView();
    void keepInView();
    // Sizes the scrolling part to its lines, up to the room.
    void fit();
    [[nodiscard]] const QPixmap& symbol(bool ok);

    stores::DeskNotices& m_notices;
    QLabel* m_count;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_rows;
    int m_room = QWIDGETSIZE_MAX;
    stores::ChangeNotifier::ObserverId m_observer = 0;
    bool m_rebuildQueued = false;
    bool m_keepInViewQueued = false;
    // The row kept whole in view: the newest word's, or the one the focus is on.
    QPointer<QWidget> m_inView;
    std::vector<Line> m_lines;
    // The word the clerk's Close closed, until the lines are made again.
    std::optional<stores::DeskNotice> m_closedByClerk;
    QPixmap m_okSymbol;
    QPixmap m_attentionSymbol;
};

} // namespace postwick::gui::newlabel
