#pragma once

#include <QCoro/QCoroTask>

#include <QWidget>

class QPushButton;
class QStackedWidget;

namespace postwick::gui {
class ElidedLabel;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::scanform {

class PDFKitView;

// The content of the "SCAN Form" window: the last SCAN form of the run with its status, to
// save and print, or an empty state until there is one that opens as a PDF.
class ScanFormWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanFormWindow)

public:
    explicit ScanFormWindow(state::AppState& state, QWidget* parent = nullptr);

    // Writes the shown bytes, unchanged, where the save chooser says; a failure is logged.
    QCoro::Task<> savePDF();
    QCoro::Task<> printPDF();

private:
    [[nodiscard]] QWidget* buildEmptyState();
    [[nodiscard]] QWidget* buildDocument();
    void showPDF();

    state::AppState& m_state;
    QStackedWidget* m_pages = nullptr;
    PDFKitView* m_pdf = nullptr;
    ElidedLabel* m_status = nullptr;
};

} // namespace postwick::gui::scanform
