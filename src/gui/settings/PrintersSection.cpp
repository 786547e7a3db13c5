/*
 * Lays out the printers section: the Zebra row with its picker or its auto-detected label, the
 * test status, the document picker and the rotation switch. It forwards user actions to
 * PrintersModel. Every model change triggers refresh, which rebuilds both pickers and sets each
 * control from the model, so the widgets keep no printer state between changes. From here the
 * spooler is asked only through the Refresh button.
 */
#include "gui/settings/PrintersSection.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/common/Theme.h"
#include "gui/settings/PrintersModel.h"
#include "gui/settings/SectionWidgets.h"

namespace postwick::gui::settings {
namespace {

// The blocker keeps clear, addItem and setCurrentIndex from emitting index signals while the list
// is rebuilt. Each item carries its queue as data, so a picked title such as the placeholder or a
// " (not found)" entry maps back to its stored value.
void fill(QComboBox* picker, const std::vector<PickerEntry>& entries, const QString& selected)
{
    const QSignalBlocker quiet(picker);
    picker->clear();
    for (const PickerEntry& entry : entries) {
        picker->addItem(entry.title, entry.value);
    }
    picker->setCurrentIndex(PrintersModel::selectedIndex(entries, selected));
}

const QString zebraTitle = QStringLiteral("Zebra (4×6 labels, raw ZPL):");
const QString documentTitle = QStringLiteral("Document printer (8.5×11, customs):");

// Both row titles as wide as the wider needs, 220 at least, so the pickers line up.
QLabel* rowTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    title->setFont(Theme::body());
    const QFontMetrics metrics(title->font());
    // Example: if the wider title measures 250 pixels the width is 258, and if both titles measure
    // under 212 it stays 220. Both rows get the same width because both titles are measured on
    // every call.
    title->setFixedWidth(
        std::max({220, metrics.horizontalAdvance(zebraTitle) + 8, metrics.horizontalAdvance(documentTitle) + 8}));
    return title;
}

} // namespace

PrintersSection::PrintersSection(PrintersModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(10);

    auto* zebraRow = new QHBoxLayout;
    zebraRow->addWidget(rowTitle(zebraTitle, this));
    // The green queue name and "auto-detected" sit in the same row as the picker, and refresh
    // shows one or the other.
    m_detected = new QWidget(this);
    m_detected->setObjectName(QStringLiteral("zebraDetectedWidget"));
    auto* detected = new QHBoxLayout(m_detected);
    detected->setContentsMargins(0, 0, 0, 0);
    m_detectedQueue = textLabel(QString(), Theme::body(), Theme::green(), m_detected);
    m_detectedQueue->setObjectName(QStringLiteral("zebraDetectedLabel"));
    detected->addWidget(m_detectedQueue);
    detected->addWidget(
        textLabel(QStringLiteral("auto-detected"), Theme::caption(), Theme::secondaryText(), m_detected));
    zebraRow->addWidget(m_detected);
    m_zebraPicker = new QComboBox(this);
    m_zebraPicker->setObjectName(QStringLiteral("zebraQueueComboBox"));
    zebraRow->addWidget(m_zebraPicker);
    auto* refreshButton = new QPushButton(QStringLiteral("Refresh"), this);
    refreshButton->setObjectName(QStringLiteral("refreshPrintersPushButton"));
    zebraRow->addWidget(refreshButton);
    m_printTest = new QPushButton(QStringLiteral("Print Test"), this);
    m_printTest->setObjectName(QStringLiteral("printTestPushButton"));
    zebraRow->addWidget(m_printTest);
    m_showAll = new QCheckBox(QStringLiteral("Show all printers"), this);
    m_showAll->setObjectName(QStringLiteral("showAllPrintersCheckBox"));
    m_showAll->setFont(Theme::caption());
    zebraRow->addWidget(m_showAll);
    zebraRow->addStretch();
    column->addLayout(zebraRow);

    m_status = textLabel(QString(), Theme::caption(), Theme::secondaryText(), this);
    m_status->setObjectName(QStringLiteral("printTestStatusLabel"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    auto* documentRow = new QHBoxLayout;
    documentRow->addWidget(rowTitle(documentTitle, this));
    m_documentPicker = new QComboBox(this);
    m_documentPicker->setObjectName(QStringLiteral("documentQueueComboBox"));
    documentRow->addWidget(m_documentPicker);
    documentRow->addStretch();
    column->addLayout(documentRow);

    m_rotate = new QCheckBox(QStringLiteral("Rotate labels 180°"), this);
    m_rotate->setObjectName(QStringLiteral("rotate180CheckBox"));
    m_rotate->setFont(Theme::callout());
    column->addWidget(m_rotate);
    column->addWidget(
        textLabel(QStringLiteral("Labels stream to the Zebra as raw ZPL — no driver rendering, same as Endicia."),
                  Theme::caption(), Theme::secondaryText(), this));

    // The returned tasks are dropped; their results arrive through the model's changed signal.
    connect(refreshButton, &QPushButton::clicked, this, [this] { (void)m_model.refreshPrinters(); });
    connect(m_printTest, &QPushButton::clicked, this, [this] { (void)m_model.printTest(); });
    // clicked fires only on user clicks, so setChecked in refresh does not echo back to the model.
    connect(m_showAll, &QCheckBox::clicked, this, [this](bool on) { m_model.setShowAllPrinters(on); });
    connect(m_rotate, &QCheckBox::clicked, this, [this](bool on) { m_model.setRotate180(on); });
    // The item's data, not its text, is passed, so choosing the placeholder stores an empty queue.
    connect(m_zebraPicker, &QComboBox::activated, this,
            [this](int index) { m_model.chooseZebraQueue(m_zebraPicker->itemData(index).toString()); });
    connect(m_documentPicker, &QComboBox::activated, this,
            [this](int index) { m_model.chooseDocumentQueue(m_documentPicker->itemData(index).toString()); });
    connect(&m_model, &PrintersModel::changed, this, &PrintersSection::refresh);
    // Draws the model's current state. Until a refresh lists the queues, the pickers show only
    // their placeholders and any stored queue, marked " (not found)" since no queue is listed.
    refresh();
}

void PrintersSection::refresh()
{
    const bool detected = m_model.autoDetected();
    // While shown as detected, the picker is hidden but still filled below, so it is current when
    // show-all or a second Zebra brings it back.
    m_detected->setVisible(detected);
    m_zebraPicker->setVisible(!detected);
    m_detectedQueue->setText(QStringLiteral("✔ ") + m_model.zebraQueue());
    fill(m_zebraPicker, m_model.zebraEntries(), m_model.zebraQueue());
    fill(m_documentPicker, m_model.documentEntries(), m_model.documentQueue());
    m_printTest->setEnabled(m_model.canPrintTest());
    m_showAll->setChecked(m_model.showAllPrinters());
    m_rotate->setChecked(m_model.rotate180());

    const QString& status = m_model.printTestStatus();
    // The status label stays hidden until a test has reported.
    m_status->setVisible(!status.isEmpty());
    m_status->setText(status);
    // Orange follows printTestFailed, which holds for any status other than the sent text.
    setTextColour(m_status, m_model.printTestFailed() ? Theme::orange() : Theme::secondaryText());
}

} // namespace postwick::gui::settings
