#pragma once

#include <map>

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::shell {

// The secondary windows "addressbook", "mailinglog", "errorlog" and "scanform": each exists
// at most once, is made when first asked for, brought forward when asked for again, and
// deleted with its content when closed.
class SingleWindows final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleWindows)

public:
    explicit SingleWindows(state::AppState& state, QObject* parent = nullptr);
    ~SingleWindows() override;

    // Opens or raises the window with that id; an unknown id does nothing.
    void open(const QString& id);
    // The open window with that id, or null.
    [[nodiscard]] QWidget* window(const QString& id) const;
    // Closes every open window (the application is quitting).
    void closeAll();

private:
    [[nodiscard]] QWidget* make(const QString& id);

    state::AppState& m_state;
    std::map<QString, QPointer<QWidget>> m_open;
};

} // namespace postwick::gui::shell
