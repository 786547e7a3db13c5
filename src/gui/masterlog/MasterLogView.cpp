/*
 * Builds the Master Log page: a header of date pickers, load buttons, row actions and status
 * labels above a stack that shows either an empty-state message or the entries table.
 * MasterLogModel holds the dates, entries, selection, busy flag and status; the view mirrors that
 * state and passes clicks back to it. Model signals drive four redraw steps: showDates puts the
 * model's days into the pickers, showEntries copies the entries into the MasterLogTableModel,
 * showSelection puts the model's selected id onto the table, and refresh sets the enabled states,
 * the spinner, the labels and the shown page. A row the user picks flows back as the entry id read
 * through IdRole.
 */
#include "gui/masterlog/MasterLogView.h"

#include <chrono>

#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/brand/SystemSymbols.h"
#include "gui/common/ElidedLabel.h"
#include "gui/common/Theme.h"
#include "gui/masterlog/MasterLogDateDelegate.h"
#include "gui/masterlog/MasterLogModel.h"
#include "gui/masterlog/MasterLogTableModel.h"
#include "gui/state/AppState.h"

namespace postwick::gui::masterlog {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Size handed to SystemSymbols::pixmap for every header button icon.
constexpr int iconSize = 14;

// duration_cast truncates toward zero, so a time point 1.9 ms after the epoch gives 1.
qint64 msecs(TimePoint t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// fromMSecsSinceEpoch gives local time, so the day is the local calendar day; a moment just after
// midnight UTC falls on the previous day west of UTC.
QDate localDay(TimePoint t)
{
    return QDateTime::fromMSecsSinceEpoch(msecs(t)).date();
}

// The same local time of day on another day.
TimePoint onDay(TimePoint t, QDate day)
{
    // Only the date is replaced, so a From of 09:30 moved to another day is still 09:30 on that
    // day.
    QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecs(t));
    moment.setDate(day);
    return TimePoint{std::chrono::milliseconds(moment.toMSecsSinceEpoch())};
}

// Takes the palette by value and changes only the text colour, so every other role keeps the
// widget's own colours.
QPalette secondary(QPalette palette)
{
    palette.setColor(QPalette::WindowText, Theme::secondaryText());
    return palette;
}

QIcon symbolIcon(const QString& symbol)
{
    return QIcon(brand::SystemSymbols::pixmap(symbol, iconSize, Theme::text()));
}

QPushButton* symbolButton(const QString& symbol, const QString& title, const QString& objectName)
{
    auto* button = new QPushButton(title);
    button->setObjectName(objectName);
    // An empty symbol leaves the button without an icon, as the Last 15 Days button is built.
    if (!symbol.isEmpty()) {
        button->setIcon(symbolIcon(symbol));
    }
    return button;
}

QDateEdit* datePicker(const QString& objectName)
{
    auto* picker = new QDateEdit;
    picker->setObjectName(objectName);
    // The calendar popup lets the day be chosen from a month grid as well as typed as
    // month/day/year.
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    return picker;
}

// A picker with its label, at most `width` wide.
QWidget* labelled(const QString& title, QDateEdit* picker, int width)
{
    auto* holder = new QWidget;
    holder->setMaximumWidth(width);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new QLabel(title));
    // The picker takes the stretch, so the label keeps its natural width and the picker gets the
    // rest of the holder.
    row->addWidget(picker, 1);
    return holder;
}

} // namespace

// Both models are children of the view and are deleted with it. The header and content are built
// before the connections, because showDates and showEntries write into the pickers and table they
// create; the two calls at the end fill them once from the model's state at construction.
MasterLogView::MasterLogView(state::AppState& state, QWidget* parent)
    : Page(parent)
    , m_state(state)
    , m_model(new MasterLogModel(state, this))
    , m_rows(new MasterLogTableModel(this))
{
    setObjectName(QStringLiteral("masterLogPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildContent(), 1);

    connect(m_model, &MasterLogModel::fromDateChanged, this, [this] { showDates(); });
    connect(m_model, &MasterLogModel::toDateChanged, this, [this] { showDates(); });
    connect(m_model, &MasterLogModel::entriesChanged, this, [this] { showEntries(); });
    // A new selection changes which row actions apply, so refresh runs after showSelection.
    connect(m_model, &MasterLogModel::selectionChanged, this, [this] {
        showSelection();
        refresh();
    });
    // These three only affect buttons, spinner and labels, so each is answered by refresh alone.
    for (auto signal :
         {&MasterLogModel::busyChanged, &MasterLogModel::statusChanged, &MasterLogModel::keyPresentChanged}) {
        connect(m_model, signal, this, [this] { refresh(); });
    }
    showDates();
    showEntries();
}

QWidget* MasterLogView::buildHeader()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("masterLogHeader"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);

    m_from = datePicker(QStringLiteral("fromDateEdit"));
    m_to = datePicker(QStringLiteral("toDateEdit"));
    // "Today" moves on while the application runs: the To picker's end is read again when it is used.
    m_to->installEventFilter(this);
    row->addWidget(labelled(QStringLiteral("From:"), m_from, 160), 0, Qt::AlignVCenter);
    row->addWidget(labelled(QStringLiteral("To:"), m_to, 145), 0, Qt::AlignVCenter);
    // The picked day keeps the model's time of day through onDay. Writes from showDates are made
    // with these signals blocked, so only a user's edit reaches the model.
    connect(m_from, &QDateEdit::dateChanged, this,
            [this](QDate day) { m_model->setFromDate(onDay(m_model->fromDate(), day)); });
    connect(m_to, &QDateEdit::dateChanged, this,
            [this](QDate day) { m_model->setToDate(onDay(m_model->toDate(), day)); });

    m_refresh = symbolButton(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Refresh"),
                             QStringLiteral("refreshPushButton"));
    // While a load runs the button's label gives way to a spinner.
    m_spinner = new QProgressBar;
    m_spinner->setObjectName(QStringLiteral("refreshProgressBar"));
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(60, 6);
    // Mouse events pass through the spinner to the button underneath it.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    // The spinner is laid out inside the button itself, centred where the label was.
    auto* inside = new QHBoxLayout(m_refresh);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The minimum width is fixed at the labelled size, so the button keeps its width when refresh
    // empties its text and icon while busy.
    m_refresh->setMinimumWidth(m_refresh->sizeHint().width());
    // The result of load is dropped; the view shows the outcome only through the model signals
    // connected in the constructor.
    connect(m_refresh, &QPushButton::clicked, this, [this] { (void)m_model->load(); });
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);

    m_lastFifteen =
        symbolButton(QString(), QStringLiteral("Last 15 Days"), QStringLiteral("lastFifteenDaysPushButton"));
    connect(m_lastFifteen, &QPushButton::clicked, this, [this] { (void)m_model->lastFifteenDays(); });
    row->addWidget(m_lastFifteen, 0, Qt::AlignVCenter);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    row->addWidget(divider, 0, Qt::AlignVCenter);

    m_copy = symbolButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy Tracking"),
                          QStringLiteral("copyTrackingPushButton"));
    connect(m_copy, &QPushButton::clicked, this, [this] { m_model->copyTracking(); });
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    m_track =
        symbolButton(QStringLiteral("safari"), QStringLiteral("Track Online"), QStringLiteral("trackOnlinePushButton"));
    connect(m_track, &QPushButton::clicked, this, [this] { m_model->trackOnline(); });
    row->addWidget(m_track, 0, Qt::AlignVCenter);
    m_export = symbolButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Export CSV…"),
                            QStringLiteral("exportCsvPushButton"));
    connect(m_export, &QPushButton::clicked, this, [this] { (void)m_model->exportCSV(window()); });
    row->addWidget(m_export, 0, Qt::AlignVCenter);

    row->addStretch(1);

    m_status = new ElidedLabel;
    m_status->setObjectName(QStringLiteral("statusLabel"));
    // Its whole line while there is room, cut short when there is not; never wider.
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_status->setFont(Theme::caption());
    m_status->setPalette(secondary(m_status->palette()));
    row->addWidget(m_status, 0, Qt::AlignVCenter);

    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("summaryLabel"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(Theme::caption());
    m_summary->setPalette(secondary(m_summary->palette()));
    row->addWidget(m_summary, 0, Qt::AlignVCenter);

    // Hidden until refresh finds the model's list truncated.
    m_truncated = new QLabel(QStringLiteral("Incomplete list — narrow the date range to see every label."));
    m_truncated->setObjectName(QStringLiteral("truncatedLabel"));
    m_truncated->setTextFormat(Qt::PlainText);
    m_truncated->setFont(Theme::caption());
    QPalette orange = m_truncated->palette();
    orange.setColor(QPalette::WindowText, Theme::orange());
    m_truncated->setPalette(orange);
    m_truncated->hide();
    row->addWidget(m_truncated, 0, Qt::AlignVCenter);
    return bar;
}

QWidget* MasterLogView::buildContent()
{
    // Page 0 is the empty state and page 1 the table; refresh chooses between them by these
    // indexes, so the order of the addWidget calls matters.
    m_content = new QStackedWidget;
    m_content->setObjectName(QStringLiteral("masterLogContentStackedWidget"));

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyStateWidget"));
    auto* stack = new QVBoxLayout(empty);
    stack->setSpacing(8);
    stack->addStretch(1);
    auto* cloud = new QLabel;
    cloud->setObjectName(QStringLiteral("emptyIconLabel"));
    // Drawn at the widget's device pixel ratio, so the 40-unit cloud is sharp on high-density
    // screens.
    cloud->setPixmap(
        brand::SystemSymbols::pixmap(QStringLiteral("cloud"), 40, Theme::secondaryText(), devicePixelRatioF()));
    stack->addWidget(cloud, 0, Qt::AlignHCenter);
    m_emptyText = new QLabel;
    m_emptyText->setObjectName(QStringLiteral("emptyTextLabel"));
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setFont(Theme::body());
    m_emptyText->setPalette(secondary(m_emptyText->palette()));
    stack->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    m_content->addWidget(empty);

    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("entriesTableView"));
    m_table->setModel(m_rows);
    // Only the Date/Time column gets its own delegate; it is the cell that carries TestRole.
    m_table->setItemDelegateForColumn(MasterLogTableModel::DateTime, new MasterLogDateDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    // Every column has a fixed width except Recipient, which stretches over whatever width is
    // left.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(MasterLogTableModel::Recipient, QHeaderView::Stretch);
    header->resizeSection(MasterLogTableModel::DateTime, 150);
    header->resizeSection(MasterLogTableModel::Service, 230);
    header->resizeSection(MasterLogTableModel::Postage, 75);
    header->resizeSection(MasterLogTableModel::Tracking, 200);
    header->resizeSection(MasterLogTableModel::Status, 110);
    // A user's choice goes to the model as the row's IdRole id, or as no selection when none is
    // left. With SingleSelection there is at most one selected row, so front() is the whole
    // selection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            m_model->setSelection(std::nullopt);
        }
        else {
            m_model->setSelection(rows.front().data(MasterLogTableModel::IdRole).toString().toStdString());
        }
    });
    m_content->addWidget(m_table);
    return m_content;
}

void MasterLogView::onShown()
{
    m_model->onShown();
}

// The dates are shown again on each show, so the To picker's upper limit follows the clock's
// today.
void MasterLogView::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    showDates();
}

bool MasterLogView::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus entering the To picker is acted on; every event still goes to the base filter,
    // whose answer is returned.
    if (watched == m_to && event->type() == QEvent::FocusIn) {
        showDates();
    }
    return Page::eventFilter(watched, event);
}

// The pickers show the model's days; their limits are set with signals blocked, so a limit
// that clamps a picker never writes a date back.
void MasterLogView::showDates()
{
    const QSignalBlocker blockFrom(m_from);
    const QSignalBlocker blockTo(m_to);
    const QDate from = localDay(m_model->fromDate());
    const QDate to = localDay(m_model->toDate());
    // Limits are set before dates, so an old limit cannot clamp a new date: with From 03/01 and To
    // 03/10, the From picker may not pass 03/10 and the To picker runs from 03/01 up to today. The
    // From picker has no lower limit.
    m_from->clearMinimumDate();
    m_from->setMaximumDate(to);
    // Today is read from AppState's clock, not from the system date.
    m_to->setDateRange(from, localDay(m_state.clock().now()));
    m_from->setDate(from);
    m_to->setDate(to);
}

void MasterLogView::showEntries()
{
    // The table model keeps its own vector of the entries. The selection is shown again
    // afterwards, since the selected entry may now sit at another row or be gone.
    m_rows->setEntries(m_model->entries());
    showSelection();
    refresh();
}

void MasterLogView::showSelection()
{
    const auto& id = m_model->selection();
    const int row = id ? m_rows->rowOf(*id) : -1;
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    const int shown = selected.isEmpty() ? -1 : selected.front().row();
    // Nothing is done when the table already shows that row, including when both are -1, so an
    // unchanged selection is neither set again nor repainted.
    if (row == shown) {
        return;
    }
    // Showing the model's selection is not a choice of the user's: the model keeps its id
    // even when no loaded row has it.
    const QSignalBlocker block(m_table->selectionModel());
    if (row < 0) {
        m_table->clearSelection();
    }
    else {
        m_table->selectRow(row);
    }
    // The viewport is asked to repaint after the selection was changed with signals blocked.
    m_table->viewport()->update();
}

void MasterLogView::refresh()
{
    const bool busy = m_model->busy();
    m_refresh->setEnabled(m_model->canLoad());
    m_lastFifteen->setEnabled(m_model->canLoad());
    // While busy, the Refresh text and icon are emptied so the spinner shows alone. Both load
    // buttons follow canLoad, not busy.
    m_refresh->setText(busy ? QString() : QStringLiteral("Refresh"));
    m_refresh->setIcon(busy ? QIcon() : symbolIcon(QStringLiteral("arrow.triangle.2.circlepath")));
    m_spinner->setVisible(busy);
    m_copy->setEnabled(m_model->canCopyTracking());
    m_track->setEnabled(m_model->canTrackOnline());
    m_export->setEnabled(m_model->canExport());

    m_status->setFullText(m_model->status());
    // An empty status hides the label, so it takes no room in the header.
    m_status->setVisible(!m_model->status().isEmpty());
    m_summary->setText(m_model->summaryLine());
    m_truncated->setVisible(m_model->truncated());

    // The empty page shows only when there are no entries and no load is running; while a load
    // runs, page 1 stays up even with no rows. The message depends on whether an API key is
    // present.
    const bool empty = m_model->entries().empty() && !busy;
    m_emptyText->setText(m_model->keyPresent() ? QStringLiteral("No shipments found for this date range.")
                                               : QStringLiteral("Add a Shippo API key in Settings to load the "
                                                                "account history."));
    m_content->setCurrentIndex(empty ? 0 : 1);
}

} // namespace postwick::gui::masterlog
