#include "gui/scanform/PDFKitView.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

namespace postwick::gui::scanform {

// The document reads its device long after loading (each page as it is drawn), so the bytes
// and the buffer over them live exactly as long as the document; members go in reverse order.
struct PDFKitView::Shown {
    explicit Shown(const QByteArray& data)
        : bytes(data)
    {
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }

    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
};

PDFKitView::PDFKitView(QWidget* parent)
    : QWidget(parent)
    , m_view(new QPdfView(this))
{
    m_view->setObjectName(QStringLiteral("scanFormPdfView"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

PDFKitView::~PDFKitView()
{
    m_view->setDocument(nullptr);
}

bool PDFKitView::setData(const QByteArray& data)
{
    if (m_shown && m_shown->bytes == data) {
        return true;
    }
    auto shown = std::make_unique<Shown>(data);
    if (shown->document.status() != QPdfDocument::Status::Ready) {
        m_view->setDocument(nullptr);
        m_shown.reset();
        return false;
    }
    m_view->setDocument(&shown->document);
    m_shown = std::move(shown);
    return true;
}

QByteArray PDFKitView::data() const
{
    return m_shown ? m_shown->bytes : QByteArray();
}

QPdfDocument* PDFKitView::document() const
{
    return m_shown ? &m_shown->document : nullptr;
}

} // namespace postwick::gui::scanform
