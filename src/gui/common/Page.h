#pragma once

#include <QWidget>

namespace postwick::gui {

// A page of the main window. All pages are built together when the main content is first
// shown, and each one's onShown() runs once then, whichever tab is selected; a page that
// must react to its tab being chosen watches the application state's tab instead.
class Page : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Page)

public:
    explicit Page(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    ~Page() override = default;

    virtual void onShown() {}
};

} // namespace postwick::gui
