#pragma once

#include <chrono>

#include <QString>
#include <QWidget>

#include "core/stores/ChangeNotifier.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace postwick::stores {
class ErrorLog;
}

namespace postwick::gui::errorlog {

// Every entry of the error log, newest first, with their count, Copy All and Clear. Follows
// the log while open.
class ErrorLogWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorLogWindow)

public:
    explicit ErrorLogWindow(stores::ErrorLog& errors, QWidget* parent = nullptr);
    ~ErrorLogWindow() override;

    // "MM/dd/yy h:mm:ss a" in the user's locale and time zone.
    [[nodiscard]] static QString formatDate(std::chrono::system_clock::time_point date);

private:
    void reload();
    void copyAll() const;

    stores::ErrorLog& m_errors;
    stores::ChangeNotifier::ObserverId m_observer;
    QTableWidget* m_table;
    QLabel* m_count;
    QPushButton* m_copyAll;
    QPushButton* m_clear;
};

} // namespace postwick::gui::errorlog
