#pragma once

#include <QWidget>

namespace postwick::gui {

// A page of the main window. The selected page is built with the main content and the
// others just after it is shown; each one's onShown() runs once, when the content is shown
// or, for a page built later, when it is built, whichever tab is selected. A page that must
// react to its tab being chosen watches the application state's tab instead.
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
