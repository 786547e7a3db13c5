#include "gui/newlabel/DeskNoticeList.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/stores/DeskNotices.h"
#include "gui/newlabel/SectionKit.h"

namespace postwick::gui::newlabel {

DeskNoticeList::DeskNoticeList(stores::DeskNotices& notices, QWidget* parent)
    : QWidget(parent)
    , m_notices(notices)
    , m_rows(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("deskNoticesWidget"));
    m_rows->setContentsMargins(20, 10, 20, 6);
    m_rows->setSpacing(4);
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

void DeskNoticeList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitLines();
}

void DeskNoticeList::fitLines()
{
    // A line wraps only when it does not fit on one: laying out wrapped text is most of what a
    // first page with many words to say would spend its time on.
    const QMargins margins = m_rows->contentsMargins();
    const int room = width() - margins.left() - margins.right() - symbolPoints - m_closeWidth - 2 * rowSpacing;
    for (QLabel* text : m_texts) {
        const bool wraps = text->fontMetrics().horizontalAdvance(text->text()) > room;
        if (text->wordWrap() != wraps) {
            text->setWordWrap(wraps);
            text->setSizePolicy(wraps ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
    }
}

void DeskNoticeList::queueRebuild()
{
    // Once for all the words said in one turn (a look-up says several); and a Close button's own
    // click removes the row it sits in.
    if (std::exchange(m_rebuildQueued, true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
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

void DeskNoticeList::rebuild()
{
    // The button that had the focus comes back on the row in its place, so that the keyboard
    // can close one line after another.
    int focusedRow = -1;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            if (row->isAncestorOf(window()->focusWidget())) {
                focusedRow = m_rows->count();
            }
            // Rebuilt on a later turn than any click of its button: gone at once.
            delete row;
        }
        delete item;
    }
    std::vector<QPushButton*> buttons;
    m_texts.clear();
    for (const stores::DeskNotice& notice : m_notices.notices()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("deskNoticeRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(rowSpacing);
        const QColor colour = notice.ok ? Theme::green() : Theme::red();
        auto* symbol = new QLabel;
        symbol->setPixmap(this->symbol(notice.ok));
        symbol->setFixedSize(symbolPoints, symbolPoints);
        line->addWidget(symbol, 0, Qt::AlignTop);
        QLabel* text = plainLabel(qt(notice.text), Theme::callout(), "deskNoticeLabel");
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_texts.push_back(text);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setColour(*text, colour);
        line->addWidget(text, 1);
        auto* close = new QPushButton(QStringLiteral("Close"));
        close->setObjectName(QStringLiteral("closeNoticeButton"));
        close->setAccessibleName(QStringLiteral("Close: ") + qt(notice.text));
        close->setToolTip(QStringLiteral("Close this notice — it is kept until you do"));
        const std::string key = notice.key;
        connect(close, &QPushButton::clicked, this, [this, key] { m_notices.close(key); });
        line->addWidget(close, 0, Qt::AlignTop);
        m_rows->addWidget(row);
        buttons.push_back(close);
    }
    setVisible(!buttons.empty());
    if (!buttons.empty()) {
        m_closeWidth = buttons.front()->sizeHint().width();
    }
    fitLines();
    if (focusedRow >= 0 && !buttons.empty()) {
        buttons.at(std::min<std::size_t>(static_cast<std::size_t>(focusedRow), buttons.size() - 1))
            ->setFocus(Qt::TabFocusReason);
    }
}

} // namespace postwick::gui::newlabel
