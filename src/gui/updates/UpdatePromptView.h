#pragma once

#include <QWidget>

#include "core/updates/UpdateInfo.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace postwick::gui::updates {

class UpdateChecker;

// The sheet that offers the available version, shows its download and, once it is staged,
// lets the user quit and relaunch into it. Reads everything from the checker; while the
// checker is busy the sheet refuses Esc and its close box.
class UpdatePromptView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdatePromptView)

public:
    // Takes the checker's available version; parent is the sheet.
    UpdatePromptView(UpdateChecker& updater, QWidget* parent);

    [[nodiscard]] const postwick::updates::UpdateInfo& info() const noexcept { return m_info; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showInfo();
    void refresh();

    UpdateChecker& m_updater;
    postwick::updates::UpdateInfo m_info;
    QLabel* m_versionLine;
    QScrollArea* m_notesBox;
    QLabel* m_notes;
    QWidget* m_downloading;
    QProgressBar* m_bar;
    QLabel* m_downloadLine;
    QLabel* m_ready;
    QLabel* m_status;
    QPushButton* m_left;
    QPushButton* m_right;
};

} // namespace postwick::gui::updates
