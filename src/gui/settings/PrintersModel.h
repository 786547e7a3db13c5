#pragma once

#include <cstdint>
#include <vector>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QStringList>

#include "gui/settings/PickerEntry.h"

namespace postwick::platform {
class Settings;
}

namespace postwick::printing {
class LabelPrinter;
}

namespace postwick::gui::settings {

// The printers section: the spooler's queues as last listed, the stored Zebra and document
// queues, the rotation switch and the test print. The spooler is asked only by
// refreshPrinters(); the stored queues change only by a refresh or a user's choice.
// Main thread only (the spooler's listings and the test print run on a worker, each tool
// bounded by LabelPrinter).
class PrintersModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintersModel)

public:
    static constexpr const char* zebraQueueKey = "printer.zebraQueue";
    static constexpr const char* documentQueueKey = "printer.documentQueue";
    static constexpr const char* rotate180Key = "printer.rotate180";
    static inline const QString testSentText = QStringLiteral(
        "Test sent — a small label should print. Nothing? The printer may be paused (System Settings → Printers) "
        "or set to EPL language.");

    PrintersModel(const printing::LabelPrinter& printer, platform::Settings& settings, QObject* parent = nullptr);

    // Lists the queues again and keeps the stored Zebra queue while the spooler lists it;
    // otherwise takes the first Zebra queue (or none). An empty listing (no scheduler, no
    // tool, no queues) tells nothing about the stored queue and leaves it.
    QCoro::Task<> refreshPrinters();

    [[nodiscard]] const QStringList& queues() const noexcept { return m_queues; }
    [[nodiscard]] const QStringList& zebras() const noexcept { return m_zebras; }
    [[nodiscard]] bool showAllPrinters() const noexcept { return m_showAllPrinters; }
    void setShowAllPrinters(bool on);

    [[nodiscard]] QString zebraQueue() const;
    [[nodiscard]] QString documentQueue() const;
    [[nodiscard]] bool rotate180() const;
    void chooseZebraQueue(const QString& queue);
    void chooseDocumentQueue(const QString& queue);
    void setRotate180(bool on);

    [[nodiscard]] QStringList zebraChoices() const;
    // The one Zebra queue is the stored one and not every printer is asked for: shown as detected.
    [[nodiscard]] bool autoDetected() const;
    // The pickers' entries, a stored queue they would not offer added as the last entry
    // (" (not found)" when the spooler does not list it), and the index of the stored one.
    [[nodiscard]] std::vector<PickerEntry> zebraEntries() const;
    [[nodiscard]] std::vector<PickerEntry> documentEntries() const;
    [[nodiscard]] static int selectedIndex(const std::vector<PickerEntry>& entries, const QString& value);

    // A Zebra queue is stored and no test print is on its way.
    [[nodiscard]] bool canPrintTest() const;
    // Sends the test label on a worker, so the window stays live while the spooler is slow;
    // the status follows when it answers or its time limit ends.
    QCoro::Task<> printTest();
    [[nodiscard]] bool printingTest() const noexcept { return m_printingTest; }
    [[nodiscard]] const QString& printTestStatus() const noexcept { return m_printTestStatus; }
    // The status is in the secondary colour after a sent test, in orange after a failure.
    [[nodiscard]] bool printTestFailed() const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] std::vector<PickerEntry> withStoredValue(std::vector<PickerEntry> entries,
                                                           const QString& stored) const;

    const printing::LabelPrinter& m_printer;
    platform::Settings& m_settings;
    QStringList m_queues;
    QStringList m_zebras;
    bool m_showAllPrinters = false;
    QString m_printTestStatus;
    bool m_printingTest = false;
    std::uint64_t m_refreshGeneration = 0;
};

} // namespace postwick::gui::settings
