#pragma once

#include <QWidget>

class QLabel;

namespace postwick::gui::scale {
class USBScale;
}

namespace postwick::gui::settings {

// "USB Scale": follows the scale itself: connection, name, weight and stability, and a hint
// when a scale is plugged in that cannot be read.
class ScaleSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScaleSection)

public:
    static inline const QString notConnectedText =
        QStringLiteral("No HID scale detected. Plug in the USB scale and it will appear here automatically.");
    static inline const QString unreadableText =
        QStringLiteral("A USB scale is attached but Postwick can't read it — install the udev rule in packaging/udev "
                       "(see its README).");

    explicit ScaleSection(scale::USBScale& scale, QWidget* parent = nullptr);

private:
    void refresh();

    scale::USBScale& m_scale;
    QLabel* m_symbol = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_weight = nullptr;
    QLabel* m_stability = nullptr;
    QLabel* m_notConnected = nullptr;
    QLabel* m_unreadable = nullptr;
};

} // namespace postwick::gui::settings
