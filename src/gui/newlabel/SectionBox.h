#pragma once

#include <QGroupBox>

class QLayout;

namespace postwick::gui::newlabel {

// A boxed section of the form: its heading in the 16-pixel regular font, its content in the
// body font with a 6-pixel margin, and an optional widget beside the heading.
class SectionBox final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionBox)

public:
    explicit SectionBox(const QString& heading, QWidget* parent = nullptr);
    ~SectionBox() override = default;

    // Takes the content's layout.
    void setContent(QLayout* layout);
    // Shown to the right of the heading, vertically centred on it (the box takes it).
    void setHeadingAccessory(QWidget* accessory);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeAccessory();

    QWidget* m_content;
    QWidget* m_accessory = nullptr;
};

} // namespace postwick::gui::newlabel
