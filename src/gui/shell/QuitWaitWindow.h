#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

namespace postwick::gui::shell {

// The small window shown after Quit while labels are still being bought: it names each
// recipient ("Finishing the label for Ann Lee…"). It cannot be closed; the application ends
// (or restarts), and takes it along, once the carrier has answered for every label.
class QuitWaitWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitWaitWindow)

public:
    explicit QuitWaitWindow(QWidget* parent = nullptr);

    // `restarting`: the application starts again once it has ended (Quit & Relaunch).
    void setRecipients(const QStringList& recipients, bool restarting);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_finishing;
    QLabel* m_note;
};

} // namespace postwick::gui::shell
