/*
 * Builds the address book widget and keeps it in step with AddressBookPaneModel. The constructor
 * lays out an optional mode picker above a stack of the book and the invoice pane, then connects
 * each model signal to a show method that reads the model's state back. User actions such as
 * typing, clicks, menu entries and table selection only call the model, which signals again; the
 * widget keeps no address data of its own. The table's selection mirrors the model's selected id,
 * and m_restoring stops that mirroring from coming back as a user selection. Each programmatic
 * show reloads the book.
 */
#include "gui/addressbook/AddressBookPane.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/addressbook/AddressBookPaneModel.h"
#include "gui/addressbook/AddressEditSheet.h"
#include "gui/addressbook/AddressTableModel.h"
#include "gui/brand/SystemSymbols.h"
#include "gui/common/ElidedLabel.h"
#include "gui/common/Theme.h"
#include "gui/invoice/QuillonInvoicePane.h"

namespace postwick::gui::addressbook {

namespace {

// Wraps a named symbol's pixmap in an icon, tinted with the theme's text color unless a color is
// given.
QIcon symbol(const QString& name, int points, const QColor& color = Theme::text())
{
    return QIcon(brand::SystemSymbols::pixmap(name, points, color, 2.0));
}

QLabel* symbolLabel(const QString& name, int points, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(brand::SystemSymbols::pixmap(name, points, Theme::secondaryText(), 2.0));
    return label;
}

// Stylesheet fragment for the secondary text color; the HexArgb form keeps its alpha.
QString secondaryStyle()
{
    return QStringLiteral("color: %1;").arg(Theme::secondaryText().name(QColor::HexArgb));
}

QToolButton* barButton(const QString& objectName, const QString& symbolName, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(symbol(symbolName, 14));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// m_model is initialised before m_tableModel, which matches the header's field order, so the table
// model is given an already built pane model.
AddressBookPane::AddressBookPane(state::AppState& state, bool bookOnly, QWidget* parent)
    : QWidget(parent)
    , m_model(new AddressBookPaneModel(state, bookOnly, this))
    , m_tableModel(new AddressTableModel(*m_model, this))
{
    setObjectName(QStringLiteral("addressBookPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    // Only the New Label sidebar gets the picker; the book-only window has no mode to pick, and
    // the picker's pointers stay null.
    if (!bookOnly) {
        layout->addWidget(makePicker());
    }
    // Index 0 is the book and index 1 the invoice slot; showMode switches by these indices.
    m_sidebar = new QStackedWidget(this);
    m_sidebar->setObjectName(QStringLiteral("sidebarStack"));
    m_sidebar->addWidget(makeBook());
    m_invoiceSlot = new QWidget(m_sidebar);
    m_invoiceSlot->setObjectName(QStringLiteral("invoicePaneSlot"));
    auto* slotLayout = new QVBoxLayout(m_invoiceSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_sidebar->addWidget(m_invoiceSlot);
    // In book-only mode the slot stays empty, which is never seen because showsInvoicePane is then
    // always false.
    if (!bookOnly) {
        slotLayout->addWidget(new invoice::QuillonInvoicePane(state, m_invoiceSlot));
    }
    layout->addWidget(m_sidebar, 1);

    connect(m_model, &AddressBookPaneModel::modeChanged, this, &AddressBookPane::showMode);
    connect(m_model, &AddressBookPaneModel::statusChanged, this, &AddressBookPane::showStatus);
    // Both import buttons are disabled while an import runs, so no second import starts from this
    // pane; content and status are refreshed because the progress view depends on importing.
    connect(m_model, &AddressBookPaneModel::importingChanged, this, [this] {
        m_import->setEnabled(!m_model->importing());
        m_importBook->setEnabled(!m_model->importing());
        showContent();
        showStatus();
    });
    // After the rows change, Qt's selection may no longer match, so the model's id is selected
    // again when it is still among the filtered rows.
    connect(m_model, &AddressBookPaneModel::rowsChanged, this, [this] {
        showContent();
        restoreTableSelection();
    });
    connect(m_model, &AddressBookPaneModel::selectionChanged, this, &AddressBookPane::showSelection);
    // The line edit is set only when it differs, which stops textChanged from calling setQuery
    // again with the same text.
    connect(m_model, &AddressBookPaneModel::queryChanged, this, [this] {
        if (m_search->text() != m_model->query()) {
            m_search->setText(m_model->query());
        }
        m_clearSearch->setVisible(!m_model->query().isEmpty());
    });
    connect(m_model, &AddressBookPaneModel::editSheetChanged, this, &AddressBookPane::openSheet);
    // These calls bring every widget in line with the model before any signal arrives.
    showMode();
    showContent();
    showStatus();
    showSelection();
}

AddressBookPane::~AddressBookPane() = default;

// Programmatic shows reload the book; spontaneous ones from the window system, such as
// un-minimising, do not.
void AddressBookPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        m_model->reload();
    }
}

QWidget* AddressBookPane::makePicker()
{
    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("modePicker"));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_endiciaMode = new QPushButton(QStringLiteral("Endicia Mode"), picker);
    m_endiciaMode->setObjectName(QStringLiteral("endiciaModeButton"));
    m_quillonMode = new QPushButton(QStringLiteral("Quillon Mode"), picker);
    m_quillonMode->setObjectName(QStringLiteral("quillonModeButton"));
    // Exclusive: clicking the chosen segment leaves it chosen.
    m_modeGroup = new QButtonGroup(picker);
    // Each segment takes half the row; setAutoDefault(false) keeps Return in a dialog from
    // pressing it.
    for (auto* segment : {m_endiciaMode, m_quillonMode}) {
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        m_modeGroup->addButton(segment);
        row->addWidget(segment, 1);
    }
    // A click only writes the setting; the buttons and sidebar change later, through the model's
    // settings observer and modeChanged.
    connect(m_endiciaMode, &QPushButton::clicked, this,
            [this] { m_model->setMode(QString::fromLatin1(AddressBookPaneModel::bookMode)); });
    connect(m_quillonMode, &QPushButton::clicked, this,
            [this] { m_model->setMode(QString::fromLatin1(AddressBookPaneModel::invoiceMode)); });
    return picker;
}

QWidget* AddressBookPane::makeBook()
{
    auto* book = new QWidget(this);
    book->setObjectName(QStringLiteral("bookWidget"));
    auto* layout = new QVBoxLayout(book);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(makeSearchRow());

    // The stack holds the empty state, import progress and the table; showContent picks among them
    // by widget, so their order here does not matter.
    m_content = new QStackedWidget(book);
    m_content->setObjectName(QStringLiteral("contentStack"));
    m_emptyState = makeEmptyState();
    m_progress = makeImportProgress();
    m_table = new QTableView(m_content);
    m_table->setObjectName(QStringLiteral("addressesTableView"));
    m_table->setModel(m_tableModel);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting is off so that a table row number is always the position in the model's filtered
    // list that filteredRowOf returns.
    m_table->setSortingEnabled(false);
    m_table->setWordWrap(false);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    m_table->horizontalHeader()->resizeSection(2, 55);
    m_table->horizontalHeader()->setSectionsClickable(false);
    // Connected after setModel, because setModel gives the view a new selection model.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AddressBookPane::tableSelectionChanged);
    m_content->addWidget(m_emptyState);
    m_content->addWidget(m_progress);
    m_content->addWidget(m_table);
    layout->addWidget(m_content, 1);
    layout->addWidget(makeBottomBar());
    return book;
}

QWidget* AddressBookPane::makeSearchRow()
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("searchFrame"));
    frame->setStyleSheet(QStringLiteral("QFrame#searchFrame { background: palette(base); border-radius: 8px; "
                                        "border: 1px solid %1; }")
                             .arg(Theme::white(0.55 * 0.3).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(7, 7, 7, 7);
    row->setSpacing(6);
    row->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 13, frame));
    m_search = new QLineEdit(frame);
    m_search->setObjectName(QStringLiteral("searchLineEdit"));
    m_search->setPlaceholderText(QStringLiteral("Search addresses…"));
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(m_search, 1);
    m_clearSearch = new QToolButton(frame);
    m_clearSearch->setObjectName(QStringLiteral("clearSearchButton"));
    m_clearSearch->setIcon(symbol(QStringLiteral("xmark.circle.fill"), 13, Theme::secondaryText()));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setStyleSheet(QStringLiteral("border: none;"));
    m_clearSearch->hide();
    row->addWidget(m_clearSearch);
    // Every keystroke sets the query; the model refilters and emits queryChanged and rowsChanged,
    // which toggle the clear button and refresh the table.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_model->setQuery(text); });
    // Clearing goes through the model; the queryChanged handler then empties the line edit.
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_model->setQuery(QString()); });
    return frame;
}

// Built twice, for the empty-state button and for the bottom bar, so each button owns its own
// menu; the actions of both call the same model imports.
QMenu* AddressBookPane::makeImportMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto* endicia = menu->addAction(QStringLiteral("From Endicia (importedAddresses.plist)…"));
    endicia->setObjectName(QStringLiteral("importEndiciaAction"));
    auto* vcard = menu->addAction(QStringLiteral("From vCard File (.vcf)…"));
    vcard->setObjectName(QStringLiteral("importVCardAction"));
    auto* contacts = menu->addAction(QStringLiteral("From Apple Contacts…"));
    contacts->setObjectName(QStringLiteral("importContactsAction"));
    // The returned tasks are not awaited here; the import coroutines guard every step after an
    // await with a QPointer to the model.
    connect(endicia, &QAction::triggered, this, [this] { (void)m_model->importEndicia(this); });
    connect(vcard, &QAction::triggered, this, [this] { (void)m_model->importVCard(this); });
    connect(contacts, &QAction::triggered, this, [this] { (void)m_model->importAppleContacts(); });
    return menu;
}

QWidget* AddressBookPane::makeEmptyState()
{
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyStateWidget"));
    auto* layout = new QVBoxLayout(empty);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* icon = symbolLabel(QStringLiteral("books.vertical"), 36, empty);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("No addresses yet"), empty);
    title->setFont(Theme::headline());
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* hint = new QLabel(QStringLiteral("Import your address book once — it then lives in Postwick, like Endicia's "
                                           "did. macOS will ask for Contacts permission only if you import from Apple "
                                           "Contacts."),
                            empty);
    hint->setFont(Theme::caption());
    hint->setStyleSheet(secondaryStyle());
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    // A wrapped label placed with an alignment is not given the height its lines need: ask for
    // the height at the narrowest the sidebar allows.
    hint->setMinimumWidth(230);
    hint->setMaximumWidth(260);
    hint->setMinimumHeight(hint->heightForWidth(230));
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    m_importBook = new QToolButton(empty);
    m_importBook->setObjectName(QStringLiteral("importAddressBookButton"));
    m_importBook->setText(QStringLiteral("Import Address Book"));
    m_importBook->setIcon(symbol(QStringLiteral("square.and.arrow.down"), 16));
    m_importBook->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_importBook->setPopupMode(QToolButton::InstantPopup);
    m_importBook->setMinimumWidth(170);
    m_importBook->setMaximumWidth(210);
    m_importBook->setMenu(makeImportMenu(m_importBook));
    layout->addWidget(m_importBook, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return empty;
}

QWidget* AddressBookPane::makeImportProgress()
{
    auto* progress = new QWidget(this);
    progress->setObjectName(QStringLiteral("importProgressWidget"));
    auto* layout = new QVBoxLayout(progress);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* bar = new QProgressBar(progress);
    // A 0..0 range turns the bar into a busy indicator, since an import reports no total.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(160);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    // PlainText keeps error messages in the status from being read as rich text.
    m_progressStatus = new QLabel(progress);
    m_progressStatus->setObjectName(QStringLiteral("importStatusLabel"));
    m_progressStatus->setTextFormat(Qt::PlainText);
    m_progressStatus->setFont(Theme::caption());
    m_progressStatus->setStyleSheet(secondaryStyle());
    m_progressStatus->setAlignment(Qt::AlignCenter);
    m_progressStatus->setWordWrap(true);
    layout->addWidget(m_progressStatus);
    layout->addStretch(1);
    return progress;
}

QWidget* AddressBookPane::makeBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* add =
        barButton(QStringLiteral("newAddressButton"), QStringLiteral("plus"), QStringLiteral("New address"), bar);
    m_edit = barButton(QStringLiteral("editAddressButton"), QStringLiteral("pencil"),
                       QStringLiteral("Edit the selected address"), bar);
    m_delete = barButton(QStringLiteral("deleteAddressButton"), QStringLiteral("trash"),
                         QStringLiteral("Delete the selected address"), bar);
    row->addWidget(add);
    row->addWidget(m_edit);
    row->addWidget(m_delete);
    auto* divider = new QFrame(bar);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(14);
    row->addWidget(divider);
    m_import = new QToolButton(bar);
    m_import->setObjectName(QStringLiteral("importButton"));
    m_import->setText(QStringLiteral("Import"));
    m_import->setIcon(symbol(QStringLiteral("square.and.arrow.down"), 14));
    m_import->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_import->setPopupMode(QToolButton::InstantPopup);
    m_import->setAutoRaise(true);
    m_import->setMaximumWidth(110);
    m_import->setMenu(makeImportMenu(m_import));
    row->addWidget(m_import);
    // The status takes the free space and keeps to its right end.
    m_status = new ElidedLabel(bar);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setFont(Theme::caption());
    m_status->setStyleSheet(secondaryStyle());
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_status, 1);

    // These only ask the model; newAddress and editSelected come back to this widget through
    // editSheetChanged and openSheet.
    connect(add, &QToolButton::clicked, this, [this] { m_model->newAddress(); });
    connect(m_edit, &QToolButton::clicked, this, [this] { m_model->editSelected(); });
    connect(m_delete, &QToolButton::clicked, this, [this] { m_model->deleteSelected(); });
    return bar;
}

void AddressBookPane::showMode()
{
    // showsInvoicePane is false in book-only mode, so the empty invoice slot is never shown.
    m_sidebar->setCurrentIndex(m_model->showsInvoicePane() ? 1 : 0);
    // The picker's buttons exist only outside book-only mode; in book-only mode they are null and
    // the check state is skipped.
    if (m_endiciaMode != nullptr) {
        // A mode of neither segment (an unknown setting) checks none, which an exclusive group refuses.
        m_modeGroup->setExclusive(false);
        m_endiciaMode->setChecked(m_model->mode() == QLatin1String(AddressBookPaneModel::bookMode));
        m_quillonMode->setChecked(m_model->mode() == QLatin1String(AddressBookPaneModel::invoiceMode));
        m_modeGroup->setExclusive(true);
    }
}

// The model decides: the table whenever any rows are stored, even during an import, else progress
// while importing, else the empty state.
void AddressBookPane::showContent()
{
    switch (m_model->content()) {
    case AddressBookPaneModel::Content::EmptyState:
        m_content->setCurrentWidget(m_emptyState);
        break;
    case AddressBookPaneModel::Content::ImportProgress:
        m_content->setCurrentWidget(m_progress);
        break;
    case AddressBookPaneModel::Content::Table:
        m_content->setCurrentWidget(m_table);
        break;
    }
}

// The bottom label shows the status as is, elided to fit; the progress label falls back to a
// generic text while the model has no status.
void AddressBookPane::showStatus()
{
    m_status->setFullText(m_model->status());
    m_progressStatus->setText(m_model->status().isEmpty() ? QStringLiteral("Importing…") : m_model->status());
}

// Edit and delete follow the model's id, not the table, so an id hidden by the search still
// enables them.
void AddressBookPane::showSelection()
{
    const bool selected = m_model->selection().has_value();
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
    restoreTableSelection();
}

void AddressBookPane::restoreTableSelection()
{
    // Qt's selection follows the held id (a model reset drops it) without a new hand-off.
    std::optional<std::size_t> row;
    if (const auto& id = m_model->selection()) {
        row = m_model->filteredRowOf(*id);
    }
    const auto selected = m_table->selectionModel()->selectedRows();
    // Nothing to do when the table already matches: exactly one selected row at the id's filtered
    // row, or no selection when there is no id or the search hides it. Example: the id at filtered
    // row 3 with table row 3 selected returns at once.
    if (row ? selected.size() == 1 && selected.constFirst().row() == static_cast<int>(*row) : selected.isEmpty()) {
        return;
    }
    // The flag makes tableSelectionChanged ignore the signals sent by clear and setCurrentIndex,
    // which would otherwise write a null and then the same id back to the model.
    m_restoring = true;
    m_table->selectionModel()->clear();
    // With no row, the table is left unselected while the model keeps its id, so clearing the
    // search can bring the selection back.
    if (row) {
        m_table->selectionModel()->setCurrentIndex(m_tableModel->index(static_cast<int>(*row), 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_restoring = false;
}

// The row's id is taken from IdRole, so the model finds the contact itself instead of trusting the
// row number.
void AddressBookPane::tableSelectionChanged()
{
    if (m_restoring) {
        return;
    }
    // A row the user deselects (Ctrl+click) is no longer the one edit and delete act on.
    const auto rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        m_model->select(std::nullopt);
        return;
    }
    // Single selection means there is at most one selected row, so the first one is it.
    m_model->select(rows.constFirst().data(AddressTableModel::IdRole).toString().toStdString());
}

void AddressBookPane::openSheet()
{
    const auto& contact = m_model->editSheet();
    // Only one sheet at a time: a request while one is open is ignored. m_sheet becomes null once
    // the closed sheet deletes itself.
    if (!contact || m_sheet) {
        return;
    }
    // The save callback and the finish handler hold a QPointer, so a sheet that outlives the model
    // saves nothing and reports no error.
    QPointer<AddressBookPaneModel> model(m_model);
    m_sheet = new AddressEditSheet(
        *contact,
        [model](const stores::PostalContact& edited) -> std::optional<QString> {
            if (!model) {
                return std::nullopt;
            }
            return model->save(edited);
        },
        this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // With m_model as context, the handler is dropped if the model goes first; closeSheet clears
    // editSheet, so a later new or edit request opens a fresh sheet.
    connect(m_sheet, &QDialog::finished, m_model, [model] {
        if (model) {
            model->closeSheet();
        }
    });
    // open() shows the sheet window-modal and returns at once; saving happens through the callback
    // above.
    m_sheet->open();
}

} // namespace postwick::gui::addressbook
