/*
 * Holds the printer page's state. refreshPrinters lists the spooler's queues and Zebra queues on a
 * worker and may replace a stored Zebra queue the spooler no longer lists, while the getters read
 * the stored queues and the rotation straight from settings on each call. The entry builders
 * combine the listing with the stored values, and printTest sends a test label on a worker and
 * records its outcome. Each change ends in changed, which the section answers by redrawing. Both
 * coroutines check that the model still exists after their await before touching members.
 */
#include "gui/settings/PrintersModel.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

#include "core/platform/Settings.h"
#include "core/printing/LabelPrinter.h"
#include "gui/common/Background.h"

namespace postwick::gui::settings {
namespace {

QStringList qtList(const std::vector<std::string>& list)
{
    QStringList result;
    for (const std::string& item : list) {
        result.append(QString::fromStdString(item));
    }
    return result;
}

} // namespace

PrintersModel::PrintersModel(const printing::LabelPrinter& printer, platform::Settings& settings, QObject* parent)
    : QObject(parent)
    , m_printer(printer)
    , m_settings(settings)
{
}

QCoro::Task<> PrintersModel::refreshPrinters()
{
    const QPointer<PrintersModel> self(this);
    // Each call takes a new number, and an older call that finishes later sees the mismatch and
    // drops its listing.
    const std::uint64_t generation = ++m_refreshGeneration;
    // lpstat may wait out its limit: the listings run on a worker, and the printer belongs to
    // the application, so the worker may outlive this page.
    const printing::LabelPrinter* printer = &m_printer;
    auto list = [printer] {
        std::vector<std::string> queues = printer->queues();
        return std::make_pair(std::move(queues), printer->zebraQueues());
    };
    // Stays two empty lists when the worker throws, which the code below treats as an empty
    // listing.
    std::pair<std::vector<std::string>, std::vector<std::string>> listing;
    try {
        listing = co_await inBackground(list);
    }
    catch (const std::exception&) {
        // A listing that could not be made tells nothing, as an empty one.
    }
    // A later refresh has the newer answer.
    if (!self || generation != m_refreshGeneration) {
        // Reached when the model was destroyed during the wait or a newer refresh started; self is
        // tested first, so a destroyed model's counter is never read.
        co_return;
    }
    m_queues = qtList(listing.first);
    m_zebras = qtList(listing.second);
    const QString stored = zebraQueue();
    // Example: a stored "ZD410" with queues ["Office", "ZD420"] and zebras ["ZD420"] stores
    // "ZD420". With no zebras it stores an empty string, clearing the choice. An empty listing
    // skips this block.
    if (!m_queues.isEmpty() && !m_queues.contains(stored)) {
        const QString replacement = m_zebras.isEmpty() ? QString() : m_zebras.front();
        // Skips a write that would not change the value, such as an empty stored queue with no
        // zebras.
        if (replacement != stored) {
            m_settings.setValue(zebraQueueKey, replacement.toStdString());
        }
    }
    Q_EMIT changed();
}

void PrintersModel::setShowAllPrinters(bool on)
{
    if (on == m_showAllPrinters) {
        return;
    }
    m_showAllPrinters = on;
    Q_EMIT changed();
}

QString PrintersModel::zebraQueue() const
{
    return QString::fromStdString(m_settings.stringValue(zebraQueueKey).value_or(std::string{}));
}

QString PrintersModel::documentQueue() const
{
    return QString::fromStdString(m_settings.stringValue(documentQueueKey).value_or(std::string{}));
}

bool PrintersModel::rotate180() const
{
    // As LabelPrinter reads it: anything but a stored false turns the labels.
    return m_settings.boolValue(rotate180Key).value_or(true);
}

void PrintersModel::chooseZebraQueue(const QString& queue)
{
    m_settings.setValue(zebraQueueKey, queue.toStdString());
    Q_EMIT changed();
}

void PrintersModel::chooseDocumentQueue(const QString& queue)
{
    m_settings.setValue(documentQueueKey, queue.toStdString());
    Q_EMIT changed();
}

void PrintersModel::setRotate180(bool on)
{
    m_settings.setValue(rotate180Key, on);
    Q_EMIT changed();
}

QStringList PrintersModel::zebraChoices() const
{
    // Every listed queue is offered when show-all is on or no Zebra was detected, so the picker is
    // not left with only its placeholder while queues exist.
    return m_showAllPrinters || m_zebras.isEmpty() ? m_queues : m_zebras;
}

bool PrintersModel::autoDetected() const
{
    // Example: zebras ["ZD420"], a stored "ZD420" and show-all off give true; a second Zebra queue
    // or a different stored queue gives false.
    return m_zebras.size() == 1 && m_zebras.front() == zebraQueue() && !m_showAllPrinters;
}

std::vector<PickerEntry> PrintersModel::withStoredValue(std::vector<PickerEntry> entries, const QString& stored) const
{
    // An empty stored value matches the placeholder entry, whose value is empty.
    if (stored.isEmpty()) {
        return entries;
    }
    for (const PickerEntry& entry : entries) {
        if (entry.value == stored) {
            return entries;
        }
    }
    // A stored queue the spooler lists but the picker leaves out, such as a non-Zebra queue with
    // show-all off, keeps its plain name; one the spooler does not list is marked.
    entries.push_back({m_queues.contains(stored) ? stored : stored + QStringLiteral(" (not found)"), stored});
    return entries;
}

std::vector<PickerEntry> PrintersModel::zebraEntries() const
{
    std::vector<PickerEntry> entries{
        {m_zebras.isEmpty() ? QStringLiteral("— no Zebra detected —") : QStringLiteral("— select —"), QString()}};
    for (const QString& queue : zebraChoices()) {
        entries.push_back({queue, queue});
    }
    return withStoredValue(std::move(entries), zebraQueue());
}

std::vector<PickerEntry> PrintersModel::documentEntries() const
{
    std::vector<PickerEntry> entries{{QStringLiteral("— open PDFs in Preview —"), QString()}};
    for (const QString& queue : m_queues) {
        entries.push_back({queue, queue});
    }
    return withStoredValue(std::move(entries), documentQueue());
}

int PrintersModel::selectedIndex(const std::vector<PickerEntry>& entries, const QString& value)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value == value) {
            return static_cast<int>(i);
        }
    }
    // An unknown value selects entry 0, the placeholder.
    return 0;
}

bool PrintersModel::canPrintTest() const
{
    return !zebraQueue().isEmpty() && !m_printingTest;
}

QCoro::Task<> PrintersModel::printTest()
{
    if (!canPrintTest()) {
        co_return;
    }
    const QPointer<PrintersModel> self(this);
    // The printer belongs to the application, so the worker may outlive this page.
    const printing::LabelPrinter* printer = &m_printer;
    // The queue is copied into the worker's lambda, so the test goes to the queue stored when it
    // started.
    const std::string queue = zebraQueue().toStdString();
    m_printingTest = true;
    // The flag and the signal go out before the await, so canPrintTest is false and the button is
    // disabled while the test is on its way; a second call returns at the top.
    Q_EMIT changed();
    QString status;
    try {
        auto send = [printer, queue] { printer->printZPL(printing::LabelPrinter::testZPL(), queue); };
        co_await inBackground(send);
        status = testSentText;
    }
    catch (const std::exception& error) {
        status = QString::fromStdString(error.what());
    }
    // A destroyed model is left untouched; the flag is reset only when the model still exists.
    if (!self) {
        co_return;
    }
    m_printTestStatus = status;
    m_printingTest = false;
    Q_EMIT changed();
}

bool PrintersModel::printTestFailed() const
{
    // Any status not starting with the sent text counts as failed. That includes the empty status
    // before the first test, when the section hides the label.
    return !m_printTestStatus.startsWith(QStringLiteral("Test sent"));
}

} // namespace postwick::gui::settings
