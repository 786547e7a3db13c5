#pragma once

#include <QWidget>

#include "core/stores/ChangeNotifier.h"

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
    void rebuild();

    stores::DeskNotices& m_notices;
    QVBoxLayout* m_rows;
    stores::ChangeNotifier::ObserverId m_observer = 0;
};

} // namespace postwick::gui::newlabel
