#pragma once

#include <QObject>

class QWidget;

namespace postwick::gui {

// The application's self-update, as the shell uses it: a silent check once the main window
// is first shown, a check the user asks for, and the prompt for an update that was found.
class Updater : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Updater)

public:
    explicit Updater(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~Updater() override = default;

    virtual void checkOnLaunch() = 0;
    virtual void checkNow() = 0;
    // An update has been found and not yet dismissed.
    [[nodiscard]] virtual bool hasAvailable() const = 0;
    // Forgets the update found (the user dismissed its prompt).
    virtual void dismissAvailable() = 0;
    // The prompt for the available update, owned by `parent`; it closes its sheet itself.
    [[nodiscard]] virtual QWidget* createPrompt(QWidget* parent) = 0;

Q_SIGNALS:
    void availableChanged();
};

} // namespace postwick::gui
