#pragma once

#include <QToolButton>

#include "core/label/PullDownMenu.h"

namespace postwick::gui::newlabel {

class PickerMenu;

// A button whose face shows the current choice and whose menu lists the choices; the
// descriptor decides every text, picture, check mark and code.
class PullDownPicker : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PullDownPicker)

public:
    explicit PullDownPicker(QWidget* parent = nullptr);
    ~PullDownPicker() override = default;

    [[nodiscard]] PickerMenu& pickerMenu() const noexcept { return *m_menu; }

protected:
    // Rebuilds the face and the rows.
    void present(const label::PullDownMenu& menu);

Q_SIGNALS:
    void picked(const QString& code);

private:
    PickerMenu* m_menu;
};

} // namespace postwick::gui::newlabel
