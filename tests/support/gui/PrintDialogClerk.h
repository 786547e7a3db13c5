#pragma once

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QString>
#include <QTest>

#include "support/gui/RealDialogs.h"

namespace postwick::test {

// Answers the next print dialog as a clerk does: picks the queue in its printer list and
// presses Print. False when no dialog showed or it does not list the queue.
[[nodiscard]] inline bool printThroughTheDialog(const QString& queue)
{
    QPrintDialog* dialog = waitForVisible<QPrintDialog>();
    if (dialog == nullptr) {
        return false;
    }
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    const int listed = printers != nullptr ? printers->findText(queue) : -1;
    if (listed < 0 || buttons == nullptr || buttons->button(QDialogButtonBox::Ok) == nullptr) {
        return false;
    }
    printers->setCurrentIndex(listed);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return true;
}

} // namespace postwick::test
