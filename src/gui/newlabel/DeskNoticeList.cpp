#include "gui/newlabel/DeskNoticeList.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QHBoxLayout>
#include <QPointer>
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
    // Queued: a Close button's own click removes the row it sits in.
    const QPointer<DeskNoticeList> self(this);
    m_observer = m_notices.addObserver([self] {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self) {
                    self->rebuild();
                }
            },
            Qt::QueuedConnection);
    });
    rebuild();
}

DeskNoticeList::~DeskNoticeList()
{
    m_notices.removeObserver(m_observer);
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
    for (const stores::DeskNotice& notice : m_notices.notices()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("deskNoticeRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        const QColor colour = notice.ok ? Theme::green() : Theme::red();
        line->addWidget(symbolLabel(notice.ok ? QStringLiteral("checkmark.circle.fill")
                                              : QStringLiteral("exclamationmark.triangle.fill"),
                                    14, colour),
                        0, Qt::AlignTop);
        QLabel* text = plainLabel(qt(notice.text), Theme::callout(), "deskNoticeLabel");
        text->setWordWrap(true);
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
    if (focusedRow >= 0 && !buttons.empty()) {
        buttons.at(std::min<std::size_t>(static_cast<std::size_t>(focusedRow), buttons.size() - 1))
            ->setFocus(Qt::TabFocusReason);
    }
}

} // namespace postwick::gui::newlabel
