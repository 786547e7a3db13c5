#include "gui/newlabel/DeskNoticeList.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/newlabel/SectionKit.h"

namespace postwick::gui::newlabel {

DeskNoticeList::DeskNoticeList(stores::DeskNotices& notices, QWidget* parent)
    : QWidget(parent)
    , m_notices(notices)
    , m_count(plainLabel({}, Theme::caption(), "deskNoticeCountLabel"))
    , m_scroll(new QScrollArea)
    , m_column(new QWidget)
    , m_rows(new QVBoxLayout(m_column))
{
    setObjectName(QStringLiteral("deskNoticesWidget"));
    auto* layout = new QVBoxLayout(this);
    // Tight: at the window's smallest the list has only the height the form leaves.
    layout->setContentsMargins(20, 4, 20, 2);
    layout->setSpacing(2);
    setColour(*m_count, Theme::secondaryText());
    m_count->hide();
    layout->addWidget(m_count);

    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    m_column->setObjectName(QStringLiteral("deskNoticeColumnWidget"));
    m_scroll->setObjectName(QStringLiteral("deskNoticesScrollArea"));
    m_scroll->setWidget(m_column);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from one Close to the next, not through the frame around them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll);
    // Lines laid out anew, or a view of another size: the line kept in view is put back in it.
    m_column->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);

    m_observer = m_notices.addObserver([this] { queueRebuild(); });
    // The rows come a turn after the page: a first page with many words to say is not built in
    // one long turn.
    hide();
    queueRebuild();
}

DeskNoticeList::~DeskNoticeList()
{
    m_notices.removeObserver(m_observer);
}

void DeskNoticeList::setRoom(int pixels)
{
    if (std::exchange(m_room, pixels) != pixels) {
        fit();
    }
}

bool DeskNoticeList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // A line reached by Tab, or given the focus after a close, is scrolled whole into view.
        if (const Line* line = lineOf(qobject_cast<QWidget*>(watched))) {
            m_inView = line->row;
            queueKeepInView();
        }
    }
    else if ((event->type() == QEvent::Resize && (watched == m_column || watched == m_scroll->viewport())) ||
             (event->type() == QEvent::Show && watched == m_scroll->viewport())) {
        queueKeepInView();
    }
    return QWidget::eventFilter(watched, event);
}

void DeskNoticeList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}

void DeskNoticeList::fit()
{
    if (m_lines.empty()) {
        return;
    }
    const QMargins margins = layout()->contentsMargins();
    const int needed = neededHeight(*m_column, m_scroll->width());
    bool scrolls = margins.top() + needed + margins.bottom() > m_room;
    int height = needed;
    if (scrolls) {
        const int room = m_room - margins.top() - margins.bottom() - m_count->sizeHint().height() - layout()->spacing();
        // As many whole lines as the room holds, one at least: none is cut in two at the bottom.
        const int width = m_scroll->width() - m_scroll->verticalScrollBar()->sizeHint().width();
        std::vector<int> heights;
        for (const Line& line : m_lines) {
            heights.push_back(neededHeight(*line.row, width));
        }
        int shown = heights.front();
        for (std::size_t i = 1; i < heights.size(); ++i) {
            const int more = m_rows->spacing() + heights[i];
            if (shown + more > room) {
                break;
            }
            shown += more;
        }
        // However little the room, the tallest line fits whole: each can be read by scrolling.
        height = std::max(shown, *std::max_element(heights.begin(), heights.end()));
        // A view that holds every line anyway (a single one) has nothing to scroll to.
        scrolls = height < needed;
        if (scrolls) {
            m_count->setText(QStringLiteral("%1 notices — scroll to read them all").arg(m_lines.size()));
        }
        else {
            height = needed;
        }
    }
    m_scroll->setFixedHeight(height);
    m_count->setVisible(scrolls);
}

void DeskNoticeList::queueOnce(bool& queued, void (DeskNoticeList::*step)())
{
    if (std::exchange(queued, true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, &queued, step] {
            queued = false;
            (this->*step)();
        },
        Qt::QueuedConnection);
}

void DeskNoticeList::queueRebuild()
{
    // Once for all the words said in one turn (a look-up says several); and a Close button's own
    // click removes the row it sits in.
    queueOnce(m_rebuildQueued, &DeskNoticeList::rebuild);
}

const QPixmap& DeskNoticeList::symbol(bool ok)
{
    // Drawn once: the rows are made again on every change.
    QPixmap& drawn = ok ? m_okSymbol : m_attentionSymbol;
    if (drawn.isNull()) {
        drawn = brand::SystemSymbols::pixmap(ok ? QStringLiteral("checkmark.circle.fill")
                                                : QStringLiteral("exclamationmark.triangle.fill"),
                                             symbolPoints, ok ? Theme::green() : Theme::red(), devicePixelRatioF());
    }
    return drawn;
}

DeskNoticeList::Line DeskNoticeList::makeLine(const stores::DeskNotice& notice)
{
    Line line{notice};
    line.row = new QWidget;
    line.row->setObjectName(QStringLiteral("deskNoticeRow"));
    auto* layout = new QHBoxLayout(line.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);
    const QColor colour = notice.ok ? Theme::green() : Theme::red();

    line.text = plainLabel(qt(notice.text), Theme::callout(), "deskNoticeLabel");
    line.text->setWordWrap(true);
    line.text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line.text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setColour(*line.text, colour);
    line.text->installEventFilter(this);

    line.close = new QPushButton(QStringLiteral("Close"));
    line.close->setObjectName(QStringLiteral("closeNoticeButton"));
    line.close->setAccessibleName(QStringLiteral("Close: ") + qt(notice.text));
    line.close->setToolTip(QStringLiteral("Close this notice — it is kept until you do"));
    line.close->setFont(Theme::callout());
    // No taller than a line of its text needs.
    line.close->setFixedHeight(line.close->fontMetrics().height() + 6);
    line.close->installEventFilter(this);
    // The button closes the word it shows: a newer word that took its place since (a click
    // queued behind a look-up's answer) stays.
    connect(line.close, &QPushButton::clicked, this, [this, shown = notice] {
        if (m_notices.close(shown)) {
            m_closedByClerk = shown;
        }
    });

    // The symbol and the text's first line sit level with the Close button.
    const int firstLine = line.text->fontMetrics().height();
    const int band = std::max(line.close->minimumHeight(), firstLine);
    line.text->setContentsMargins(0, (band - firstLine) / 2, 0, 0);
    auto* symbol = new QLabel;
    symbol->setPixmap(this->symbol(notice.ok));
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setFixedSize(symbolPoints, band);

    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(line.text, 1);
    layout->addWidget(line.close, 0, Qt::AlignTop);
    return line;
}

void DeskNoticeList::rebuild()
{
    const std::vector<Line> old = std::exchange(m_lines, {});
    const std::optional<stores::DeskNotice> closedByClerk = std::exchange(m_closedByClerk, std::nullopt);
    const QWidget* focus = window()->focusWidget();
    std::optional<std::size_t> focusedAt;
    bool onClose = false;
    std::vector<stores::DeskNotice> seen;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (focus != nullptr && old[i].row->isAncestorOf(focus)) {
            focusedAt = i;
            onClose = focus == old[i].close;
        }
        if (wholeInView(*old[i].row)) {
            seen.push_back(old[i].notice);
        }
    }
    // Made again on a later turn than any click of their buttons: gone at once. Only the old
    // lines' words are read from here on.
    for (const Line& line : old) {
        delete line.row;
    }
    for (const stores::DeskNotice& notice : m_notices.notices()) {
        m_lines.push_back(makeLine(notice));
        // Shown now, not on the layout's later turn, so that the list is sized to its lines in
        // this one.
        m_rows->addWidget(m_lines.back().row);
        m_lines.back().row->show();
    }
    setVisible(!m_lines.empty());
    fit();
    if (focusedAt) {
        refocus(old, *focusedAt, onClose, closedByClerk, seen);
    }
    // A word that arrives comes into view: the newest of those said since the lines were made
    // (on a new page, the last line).
    const auto arrived = std::find_if(m_lines.rbegin(), m_lines.rend(), [&old](const Line& line) {
        return std::none_of(old.begin(), old.end(), [&line](const Line& was) { return was.notice == line.notice; });
    });
    if (arrived != m_lines.rend()) {
        m_inView = arrived->row;
    }
    queueKeepInView();
}

const DeskNoticeList::Line* DeskNoticeList::lineOf(const QWidget* widget) const
{
    const auto found = std::find_if(m_lines.begin(), m_lines.end(), [widget](const Line& line) {
        return widget != nullptr && (line.row == widget || line.row->isAncestorOf(widget));
    });
    return found != m_lines.end() ? &*found : nullptr;
}

bool DeskNoticeList::wholeInView(const QWidget& row) const
{
    const QRect shownAt(row.mapTo(m_scroll->viewport(), QPoint(0, 0)), row.size());
    return row.isVisible() && m_scroll->viewport()->rect().contains(shownAt);
}

void DeskNoticeList::queueKeepInView()
{
    // After the turns in which the lines are laid out and the view sized; again after each.
    queueOnce(m_keepInViewQueued, &DeskNoticeList::keepInView);
}

void DeskNoticeList::keepInView()
{
    if (m_inView.isNull()) {
        return;
    }
    m_scroll->ensureWidgetVisible(m_inView, 0, 0);
    // A word that arrived took the view from the line the keyboard was on: the focus goes to the
    // new word's text, where a key closes nothing, not on a line out of sight.
    const Line* focused = lineOf(window()->focusWidget());
    if (focused != nullptr && focused->row != m_inView && !wholeInView(*focused->row)) {
        if (const Line* arrived = lineOf(m_inView)) {
            arrived->text->setFocus(Qt::OtherFocusReason);
        }
    }
}

const DeskNoticeList::Line* DeskNoticeList::shown(const std::function<bool(const stores::DeskNotice&)>& which) const
{
    const auto found =
        std::find_if(m_lines.begin(), m_lines.end(), [&which](const Line& line) { return which(line.notice); });
    return found != m_lines.end() ? &*found : nullptr;
}

void DeskNoticeList::refocus(const std::vector<Line>& old, std::size_t at, bool onClose,
                             const std::optional<stores::DeskNotice>& closedByClerk,
                             const std::vector<stores::DeskNotice>& seen)
{
    const stores::DeskNotice& was = old.at(at).notice;
    if (const Line* same = shown([&was](const stores::DeskNotice& now) { return now == was; })) {
        if (onClose) {
            same->close->setFocus(Qt::TabFocusReason);
        }
        else {
            same->text->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // A newer word took its place: the focus goes to its text, so that a key meant for the old
    // word cannot close one the clerk has not read; Tab reaches its Close.
    if (const Line* newer = shown([&was](const stores::DeskNotice& now) { return now.key == was.key; })) {
        newer->text->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Gone: the line that took its place is the next one still shown, else the new last one.
    const Line* next = nullptr;
    for (std::size_t k = at + 1; k < old.size() && next == nullptr; ++k) {
        const std::string& key = old[k].notice.key;
        next = shown([&key](const stores::DeskNotice& now) { return now.key == key; });
    }
    if (next == nullptr && !m_lines.empty()) {
        next = &m_lines.back();
    }
    if (next == nullptr) {
        emit emptiedUnderFocus();
        return;
    }
    // The keyboard closes one line after another only after the clerk's own close, and only a
    // line the clerk has seen as it is: whole in view as the clerk closed the one before.
    if (closedByClerk == was && std::find(seen.begin(), seen.end(), next->notice) != seen.end()) {
        next->close->setFocus(Qt::TabFocusReason);
    }
    else {
        next->text->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace postwick::gui::newlabel
