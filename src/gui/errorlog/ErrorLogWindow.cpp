/*
 * Shows the error log as a three-column table of time, place and error, with a count and Copy All
 * and Clear buttons, and keeps it in step with the store through an observer. The constructor
 * builds the widgets, registers the observer and fills the table once. Each notification from the
 * store runs reload, which rebuilds every row from the store's entries. The destructor removes the
 * observer. Copy All reads the store directly, so it copies each detail whole rather than the
 * flattened cell text.
 */
#include "gui/errorlog/ErrorLogWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/stores/ErrorLog.h"
#include "core/text/Dates.h"
#include "gui/common/PlainToolTip.h"
#include "gui/common/Theme.h"

namespace postwick::gui::errorlog {
namespace {

// Cells are enabled and selectable but not editable, so cell text can be selected and is never
// changed from the table.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Splits at each run of CR or LF, trims every piece, drops pieces that trimming left empty and
// joins the rest with single spaces; for example "fail\r\n  code 2 \n\n" becomes "fail code 2".
QString oneLine(const QString& text)
{
    // Static, so the pattern is built once and reused by every call.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QStringList parts = text.split(lineBreaks, Qt::SkipEmptyParts);
    for (QString& part : parts) {
        part = part.trimmed();
    }
    // SkipEmptyParts only drops pieces that were empty before trimming; a line of only spaces
    // becomes empty here and is removed, so it leaves no double space in the joined text.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

} // namespace

ErrorLogWindow::ErrorLogWindow(stores::ErrorLog& errors, QWidget* parent)
    : QWidget(parent)
    , m_errors(errors)
    , m_table(new QTableWidget(0, 3, this))
    , m_count(new QLabel(this))
    , m_copyAll(new QPushButton(QStringLiteral("Copy All"), this))
    , m_clear(new QPushButton(QStringLiteral("Clear"), this))
{
    setMinimumSize(560, 360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_table->setObjectName(QStringLiteral("errorsTableWidget"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Where"), QStringLiteral("Error")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setWordWrap(false);
    auto* header = m_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 150);
    m_table->setColumnWidth(1, 120);
    column->addWidget(m_table, 1);

    auto* footer = new QHBoxLayout;
    m_count->setObjectName(QStringLiteral("countLabel"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(Theme::caption());
    QPalette colours = m_count->palette();
    colours.setColor(QPalette::WindowText, Theme::secondaryText());
    m_count->setPalette(colours);
    footer->addWidget(m_count, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_copyAll->setObjectName(QStringLiteral("copyAllPushButton"));
    m_clear->setObjectName(QStringLiteral("clearPushButton"));
    footer->addWidget(m_copyAll, 0, Qt::AlignVCenter);
    footer->addWidget(m_clear, 0, Qt::AlignVCenter);
    column->addLayout(footer);

    connect(m_copyAll, &QPushButton::clicked, this, [this] { copyAll(); });
    // No confirmation: the log holds reports, not work.
    connect(m_clear, &QPushButton::clicked, this, [this] { m_errors.clear(); });
    // Registered before the first fill; the id is kept so the destructor can unregister this exact
    // observer.
    m_observer = m_errors.addObserver([this] { reload(); });
    reload();
}

ErrorLogWindow::~ErrorLogWindow()
{
    // Without this the store would keep a callback that calls reload on a destroyed window.
    m_errors.removeObserver(m_observer);
}

QString ErrorLogWindow::formatDate(std::chrono::system_clock::time_point date)
{
    // Static, so other code can format a date exactly as this table shows it.
    return QString::fromStdString(text::formatDate(date, "MM/dd/yy h:mm:ss a", text::DateLocale::Current));
}

void ErrorLogWindow::reload()
{
    const auto& entries = m_errors.entries();
    // Sizing first drops surplus rows and makes room for new ones; setItem then replaces whatever
    // item a cell held, so a reload leaves no stale cells.
    m_table->setRowCount(static_cast<int>(entries.size()));
    int row = 0;
    for (const auto& entry : entries) {
        const QString detail = QString::fromStdString(entry.detail);
        m_table->setItem(row, 0, cell(formatDate(entry.date)));
        m_table->setItem(row, 1, cell(QString::fromStdString(entry.context)));
        // On the row's one line, as the cells beside it are: a detail of several lines (a
        // program's output ends in a line feed) would sit higher, centred as a block.
        auto* error = cell(oneLine(detail));
        // The tooltip gets the untouched detail, line breaks included, while the cell shows only
        // the flattened line.
        error->setToolTip(plainToolTipText(detail));
        m_table->setItem(row, 2, error);
        ++row;
    }
    m_count->setText(QString::number(entries.size()) + QStringLiteral(" entries"));
    // With no entries, neither copying nor clearing has anything to act on, so both buttons are
    // disabled.
    m_copyAll->setEnabled(!entries.empty());
    m_clear->setEnabled(!entries.empty());
}

void ErrorLogWindow::copyAll() const
{
    QStringList lines;
    // One line per entry: time, context and detail separated by tabs; a detail of several lines
    // spans several lines of the copied text.
    for (const auto& entry : m_errors.entries()) {
        lines << formatDate(entry.date) + QLatin1Char('\t') + QString::fromStdString(entry.context) +
                     QLatin1Char('\t') + QString::fromStdString(entry.detail);
    }
    // Lines are joined with LF and no newline follows the last entry.
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

} // namespace postwick::gui::errorlog
