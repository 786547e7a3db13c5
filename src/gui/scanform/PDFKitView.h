#pragma once

#include <memory>

#include <QByteArray>
#include <QWidget>

class QPdfDocument;
class QPdfView;

namespace postwick::gui::scanform {

// A PDF viewer over bytes: every page, scaled to fit the view. Showing the bytes already shown
// keeps the document with its scroll position and zoom.
class PDFKitView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFKitView)

public:
    explicit PDFKitView(QWidget* parent = nullptr);
    ~PDFKitView() override;

    // Shows the bytes; false (and nothing shown) when they do not open as a PDF.
    [[nodiscard]] bool setData(const QByteArray& data);
    // The bytes shown; empty when nothing is.
    [[nodiscard]] QByteArray data() const;
    // The document shown, or null.
    [[nodiscard]] QPdfDocument* document() const;
    [[nodiscard]] QPdfView* pdfView() const noexcept { return m_view; }

private:
    struct Shown;

    QPdfView* m_view;
    std::unique_ptr<Shown> m_shown;
};

} // namespace postwick::gui::scanform
