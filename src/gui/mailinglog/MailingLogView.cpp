/*
 * Builds the mailing-log screen: a header row of command buttons, a status line, a count and a
 * search box; the records table; and a scrolling pane with the selected record in full. User input
 * flows one way, into MailingLogModel: button clicks, search text and the chosen row. The model's
 * signals flow back to redraw. recordsChanged resets the table and then reselects,
 * selectionChanged rebuilds the detail pane and button states, and status or busy changes only
 * refresh the header. The model owns the selection, by record id; the table's selection is only a
 * mirror of it, set with its signals blocked so it never writes back.
 */
#include "gui/mailinglog/MailingLogView.h"

#include <algorithm>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "core/logs/MailingLogTexts.h"
#include "gui/brand/SystemSymbols.h"
#include "gui/common/ElidedLabel.h"
#include "gui/common/Theme.h"
#include "gui/mailinglog/DateTimeDelegate.h"
#include "gui/mailinglog/MailingLogModel.h"
#include "gui/mailinglog/MailingLogTableModel.h"

namespace postwick::gui::mailinglog {

namespace {

// Size in points of the symbol drawn on each header button; headerButton renders it at the page's
// device pixel ratio.
constexpr int kIconPoints = 14;

// Column widths in points; the recipient takes what is left.
constexpr std::array<int, MailingLogTableModel::columns> kWidths{150, 170, 70, 0, 160, 200, 70, 80, 140, 80};
// The recipient column stretches, so its 0 in kWidths is never applied; every other column takes
// its fixed width from kWidths.
constexpr int kRecipientColumn = 3;

// Dims the text by drawing WindowText in the palette's placeholder colour; used for the status,
// count and empty-detail labels.
void setSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

// The label is made without a parent; the layout it is added to takes it over. Plain text format
// shows record values literally, even if they look like markup.
QLabel* captionLabel(const QString& text, bool bold, const char* objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFont(Theme::caption(bold ? QFont::Bold : QFont::Normal));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The model is a child of the page, so it lives exactly as long as the view; setDialogParent makes
// the page the parent of the model's dialogs.
MailingLogView::MailingLogView(state::AppState& state, QWidget* parent)
    : Page(parent)
    , m_model(new MailingLogModel(state, this))
{
    setObjectName(QStringLiteral("mailingLogPage"));
    m_model->setDialogParent(this);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("headerWidget"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 10);
    // The buttons are built first and placed afterwards: the six record commands in the loop, then
    // the divider, then import and export, so the divider splits record commands from file
    // commands.
    m_reprint = headerButton("printer", QStringLiteral("Reprint"), "reprintPushButton");
    m_customs = headerButton("globe", QStringLiteral("Customs Docs"), "customsDocsPushButton");
    m_customs->setToolTip(
        QStringLiteral("Reprint the customs paperwork — the commercial invoice (USPS) or FedEx's trade documents"));
    m_checkStatus = headerButton("magnifyingglass", QStringLiteral("Check Status"), "checkStatusPushButton");
    m_refund = headerButton("arrow.uturn.backward.circle", QStringLiteral("Refund"), "refundPushButton");
    m_copyTracking = headerButton("doc.on.doc", QStringLiteral("Copy Tracking"), "copyTrackingPushButton");
    m_trackOnline = headerButton("safari", QStringLiteral("Track Online"), "trackOnlinePushButton");
    m_import = headerButton("square.and.arrow.down", QStringLiteral("Import…"), "importPushButton");
    m_export = headerButton("square.and.arrow.up", QStringLiteral("Export…"), "exportPushButton");
    for (QPushButton* button : {m_reprint, m_customs, m_checkStatus, m_refund, m_copyTracking, m_trackOnline}) {
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    auto* divider = new QFrame(header);
    divider->setObjectName(QStringLiteral("headerDividerFrame"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    row->addWidget(divider, 0, Qt::AlignVCenter);
    row->addWidget(m_import, 0, Qt::AlignVCenter);
    row->addWidget(m_export, 0, Qt::AlignVCenter);
    m_status = new ElidedLabel(header);
    m_status->setObjectName(QStringLiteral("actionStatusLabel"));
    m_status->setFont(Theme::caption());
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSecondary(m_status);
    // The flexible space, while no status shows: without it the buttons would take the room and
    // give it back when a status appears, moving under the pointer.
    row->addStretch(0);
    // Takes all of the flexible space, set against the count; one line, cut only where that ends.
    row->addWidget(m_status, 1, Qt::AlignVCenter);
    // Starts empty; refresh fills it from the model's countText.
    m_count = captionLabel(QString(), false, "countLabel");
    setSecondary(m_count);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("searchLineEdit"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFixedWidth(220);
    row->addWidget(m_search, 0, Qt::AlignVCenter);

    // The table model reads records directly from m_model, so it is reset wholesale in showRecords
    // whenever the records change.
    m_rows = new MailingLogTableModel(*m_model, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("recordsTableView"));
    m_table->setModel(m_rows);
    // The selection handler reads m_model->records()[row], so the table's rows must stay in the
    // model's order; that is why sorting is off and only one row can be chosen.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(false);
    m_table->setContextMenuPolicy(Qt::NoContextMenu);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(40);
    // The date column is painted by DateTimeDelegate, which is given the model; the table owns the
    // delegate.
    m_table->setItemDelegateForColumn(MailingLogTableModel::dateColumn, new DateTimeDelegate(*m_model, m_table));
    // With the recipient set to Stretch and all others Fixed, the table always spans the full
    // width: the recipient takes whatever the fixed columns leave.
    for (int column = 0; column < MailingLogTableModel::columns; ++column) {
        if (column == kRecipientColumn) {
            m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
        }
        else {
            m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
            m_table->setColumnWidth(column, kWidths[static_cast<std::size_t>(column)]);
        }
    }
    // The date column never drops below 150, but widens to what the delegate needs for the table's
    // font: if columnWidth returns 170, the column is 170.
    m_table->setColumnWidth(MailingLogTableModel::dateColumn, std::max(kWidths[MailingLogTableModel::dateColumn],
                                                                       DateTimeDelegate::columnWidth(m_table->font())));

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("detailDividerFrame"));
    line->setFrameShape(QFrame::HLine);

    // The fixed 190 height keeps the table's share of space the same whatever record is shown.
    // With the horizontal bar off and the pane resizable, long values wrap instead of scrolling
    // sideways.
    m_detailArea = new QScrollArea(this);
    m_detailArea->setObjectName(QStringLiteral("detailScrollArea"));
    m_detailArea->setFixedHeight(190);
    m_detailArea->setWidgetResizable(true);
    m_detailArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detailArea->setFrameShape(QFrame::NoFrame);

    // Only the table has stretch 1, so it takes all the height left after the header, the line and
    // the detail area.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(m_table, 1);
    column->addWidget(line);
    column->addWidget(m_detailArea);

    // Action results are discarded here; the view reacts only through the model's signals
    // connected below.
    connect(m_reprint, &QPushButton::clicked, this, [this] { (void)m_model->reprint(); });
    connect(m_customs, &QPushButton::clicked, this, [this] { (void)m_model->reprintCustoms(); });
    connect(m_checkStatus, &QPushButton::clicked, this, [this] { (void)m_model->checkStatus(); });
    connect(m_refund, &QPushButton::clicked, this, [this] { (void)m_model->refund(); });
    connect(m_copyTracking, &QPushButton::clicked, this, [this] { m_model->copyTracking(); });
    connect(m_trackOnline, &QPushButton::clicked, this, [this] { m_model->trackOnline(); });
    connect(m_import, &QPushButton::clicked, this, [this] { (void)m_model->importCSV(); });
    connect(m_export, &QPushButton::clicked, this, [this] { (void)m_model->exportCSV(); });
    // Each keystroke updates the model's search; Enter additionally calls submitSearch.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_model->setSearch(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { (void)m_model->submitSearch(); });
    // Table row N stands for m_model->records()[N]. An out-of-range row leaves the model's
    // selection as it was.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Deselecting the row (Ctrl+click) leaves nothing for the detail pane and buttons to act on.
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            m_model->setSelection(std::nullopt);
            return;
        }
        const auto picked = static_cast<std::size_t>(rows.front().row());
        if (picked < m_model->records().size()) {
            m_model->setSelection(m_model->records()[picked].id);
        }
    });
    // Status and busy changes only re-read the header, without rebuilding the table or the detail
    // pane.
    connect(m_model, &MailingLogModel::recordsChanged, this, [this] { showRecords(); });
    connect(m_model, &MailingLogModel::selectionChanged, this, [this] { showSelection(); });
    connect(m_model, &MailingLogModel::actionStatusChanged, this, [this] { refresh(); });
    connect(m_model, &MailingLogModel::busyChanged, this, [this] { refresh(); });
    // Fills the table, selection, detail pane and buttons once, before any model signal has
    // arrived.
    showRecords();
}

MailingLogView::~MailingLogView() = default;

// Forwarded so the model decides what, if anything, to do on show.
void MailingLogView::onShown()
{
    m_model->onShown();
}

// The icon is tinted with the page's ButtonText colour at the time the button is built.
QPushButton* MailingLogView::headerButton(const char* symbol, const QString& title, const char* objectName)
{
    auto* button = new QPushButton(title);
    button->setObjectName(QString::fromLatin1(objectName));
    const QPixmap icon = brand::SystemSymbols::pixmap(QString::fromLatin1(symbol), kIconPoints,
                                                      palette().color(QPalette::ButtonText), devicePixelRatioF());
    button->setIcon(QIcon(icon));
    return button;
}

void MailingLogView::showRecords()
{
    // Reset first, so that the row returned by selectedRow refers to the new rows when
    // showSelection selects it.
    m_rows->reset();
    showSelection();
}

void MailingLogView::showSelection()
{
    // The list changed under the selection: select the record again, or nothing, without
    // writing back (a search that hides the record keeps it selected for later).
    const int row = m_model->selectedRow();
    {
        // Blocking stops the selectionChanged handler above from writing the table's row, or
        // nothing, back into the model. Clearing the table when a search hides the record must not
        // clear the model's selection.
        const QSignalBlocker blocker(m_table->selectionModel());
        if (row >= 0) {
            m_table->selectRow(row);
        }
        else {
            m_table->clearSelection();
        }
    }
    // The blocked signals also keep the view from hearing of the change, so the viewport is
    // repainted by hand.
    m_table->viewport()->update();
    showDetail();
    refresh();
}

void MailingLogView::refresh()
{
    // Each record command's enabled state comes straight from the model's actions for the current
    // selection.
    const auto actions = m_model->actions();
    m_reprint->setEnabled(actions.reprint);
    m_customs->setEnabled(actions.customsDocs);
    m_checkStatus->setEnabled(actions.checkStatus);
    m_refund->setEnabled(actions.refund);
    m_copyTracking->setEnabled(actions.copyTracking);
    m_trackOnline->setEnabled(actions.trackOnline);
    // One import or export at a time.
    m_import->setEnabled(!m_model->busy());
    // Export also needs the model's exportEnabled, besides no import or export running.
    m_export->setEnabled(!m_model->busy() && m_model->exportEnabled());
    m_status->setFullText(m_model->actionStatus());
    // Hidden while empty; the stretch before it then keeps the buttons where they are.
    m_status->setVisible(!m_model->actionStatus().isEmpty());
    m_count->setText(m_model->countText());
}

// The pane is rebuilt from scratch on each call; QScrollArea::setWidget deletes the previous pane.
void MailingLogView::showDetail()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("detailWidget"));
    const auto record = m_model->selectedRecord();
    if (!record) {
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(20, 20, 20, 20);
        auto* placeholder = new QLabel(QStringLiteral("Select a shipment to see its record."));
        placeholder->setObjectName(QStringLiteral("detailPlaceholderLabel"));
        setSecondary(placeholder);
        layout->addWidget(placeholder, 0, Qt::AlignTop | Qt::AlignLeft);
    }
    else {
        auto* grid = new QGridLayout(pane);
        grid->setContentsMargins(12, 12, 12, 12);
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(3);
        // QList::value gives an empty string for row -1 or out of range, as when a search hides
        // the selected record, so the detail still shows without a date.
        const auto date = m_model->dates().value(m_model->selectedRow()).toStdString();
        const auto rows = logs::detailRows(*record, date);
        // Each field is a bold 130-wide name beside a value that wraps and can be selected with
        // the mouse for copying.
        auto field = [](const logs::DetailField& detail) {
            auto* cell = new QWidget;
            auto* line = new QHBoxLayout(cell);
            line->setContentsMargins(0, 0, 0, 0);
            auto* label = captionLabel(QString::fromStdString(detail.label), true, "detailNameLabel");
            label->setFixedWidth(130);
            auto* value = captionLabel(QString::fromStdString(detail.value), false, "detailValueLabel");
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setWordWrap(true);
            line->addWidget(label, 0, Qt::AlignTop);
            line->addWidget(value, 1, Qt::AlignTop);
            return cell;
        };
        // Grid row i holds detail row i: its left field in column 0, and its right field in column
        // 1 when there is one.
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            grid->addWidget(field(rows[static_cast<std::size_t>(i)].left), i, 0, Qt::AlignTop);
            if (rows[static_cast<std::size_t>(i)].right) {
                grid->addWidget(field(*rows[static_cast<std::size_t>(i)].right), i, 1, Qt::AlignTop);
            }
        }
        // Equal stretch splits the width evenly between the two columns; stretching the empty row
        // after the last keeps the fields packed at the top.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(static_cast<int>(rows.size()), 1);
    }
    m_detailArea->setWidget(pane);
}

} // namespace postwick::gui::mailinglog
