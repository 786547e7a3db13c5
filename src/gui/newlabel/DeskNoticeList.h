#pragma once

#include <vector>

#include <QPixmap>
#include <QWidget>

#include "core/stores/ChangeNotifier.h"

class QLabel;
class QVBoxLayout;

namespace postwick::stores {
class DeskNotices;
}

namespace postwick::gui::newlabel {

// The desk's notices about purchases across the top of the New Label page: one line per
// purchase, each with its Close button (reached with Tab). A line goes only when the clerk
// closes it; nothing the form does touches it. Hidden while there is none.
class DeskNoticeList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeskNoticeList)

public:
    explicit DeskNoticeList(stores::DeskNotices& notices, QWidget* parent = nullptr);
    ~DeskNoticeList() override;

private:
    static constexpr int symbolPoints = 14;
    static constexpr int rowSpacing = 6;

    void resizeEvent(QResizeEvent* event) override;
    // Wraps the lines that do not fit the width, and only those.
    void fitLines();
    void queueRebuild();
    void rebuild();
    [[nodiscard]] const QPixmap& symbol(bool ok);

    stores::DeskNotices& m_notices;
    QVBoxLayout* m_rows;
    stores::ChangeNotifier::ObserverId m_observer = 0;
    bool m_rebuildQueued = false;
    std::vector<QLabel*> m_texts;
    int m_closeWidth = 0;
    QPixmap m_okSymbol;
    QPixmap m_attentionSymbol;
};

} // namespace postwick::gui::newlabel
