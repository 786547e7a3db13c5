/*
 * Holds the address book pane's state and signals each change to the widget. load reads every row
 * from the local store and rebuilds the filter, whose matching row indices point into the full
 * list. Saving, deleting and importing write to the store and then call load, so the shown rows
 * always come from the store. The mode lives in the shared settings and is read back through a
 * settings observer. The imports are coroutines that keep a QPointer to the model and a reference
 * to AppState, so their errors are still logged if the model is destroyed while they wait.
 */
#include "gui/addressbook/AddressBookPaneModel.h"

#include <exception>
#include <filesystem>
#include <functional>

#include "core/Error.h"
#include "core/contacts/AddressLoadTimeout.h"
#include "core/contacts/ContactsAddressProvider.h"
#include "core/contacts/PaneTexts.h"
#include "core/platform/AppPaths.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/LocalAddressStore.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/FileDialogs.h"
#include "gui/common/Outcome.h"
#include "gui/state/AppState.h"

namespace postwick::gui::addressbook {

namespace {

// Texts the coroutines below use come from functions: g++ 12 fails on a literal array there.
using contacts::PaneTexts;
using Contacts = std::vector<stores::PostalContact>;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

QString endiciaTitle()
{
    return QStringLiteral("Pick Endicia's importedAddresses.plist");
}

QStringList endiciaFilters()
{
    return {QStringLiteral("Property lists (*.plist *.xml)"), QStringLiteral("All files (*)")};
}

QString vcardTitle()
{
    return QStringLiteral("Pick a vCard export (.vcf)");
}

QStringList vcardFilters()
{
    return {QStringLiteral("vCard files (*.vcf *.vcard)"), QStringLiteral("All files (*)")};
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Endicia's own folder when there is one, so the chooser opens where its file usually is.
QString endiciaStartFolder(const platform::AppPaths& paths)
{
    // Errors such as missing permissions count as no folder, and then an empty start folder is
    // passed on.
    const std::filesystem::path folder = paths.dataRoot() / "Endicia";
    std::error_code ignored;
    return std::filesystem::is_directory(folder, ignored) ? qs(folder.string()) : QString();
}

} // namespace

// The mode starts from the saved setting, or bookMode when none is saved.
AddressBookPaneModel::AddressBookPaneModel(state::AppState& state, bool bookOnly, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_bookOnly(bookOnly)
    , m_mode(qs(state.settings().stringValue(modeKey).value_or(bookMode)))
{
    // The observer holds a QPointer, so a call that arrives after this object is gone does
    // nothing; the destructor also removes it.
    QPointer<AddressBookPaneModel> self(this);
    m_settingsObserver = m_state.settings().addObserver([self](const std::string& key) {
        if (!self || key != modeKey) {
            return;
        }
        const QString mode = qs(self->m_state.settings().stringValue(modeKey).value_or(bookMode));
        // Only a real change is signaled, so writing the same mode again redraws nothing.
        if (mode != self->m_mode) {
            self->m_mode = mode;
            Q_EMIT self->modeChanged();
        }
    });
}

AddressBookPaneModel::~AddressBookPaneModel()
{
    m_state.settings().removeObserver(m_settingsObserver);
}

// m_mode is not changed here; it changes only in the settings observer.
void AddressBookPaneModel::setMode(const QString& mode)
{
    m_state.settings().setValue(modeKey, mode.toStdString());
}

bool AddressBookPaneModel::showsInvoicePane() const
{
    return !m_bookOnly && m_mode == QLatin1String(invoiceMode);
}

void AddressBookPaneModel::setQuery(const QString& query)
{
    // An equal query does nothing, which ends the round trip between the line edit and
    // queryChanged.
    if (query == m_query) {
        return;
    }
    m_query = query;
    refilter();
    Q_EMIT queryChanged();
    Q_EMIT rowsChanged();
}

AddressBookPaneModel::Content AddressBookPaneModel::content() const
{
    // Any stored rows select the table, even while importing or when the search matches none.
    if (!m_all.empty()) {
        return Content::Table;
    }
    return m_importing ? Content::ImportProgress : Content::EmptyState;
}

// A linear scan; the result is the position in the filtered list, the same as the table row, and
// nothing when the search hides the id.
std::optional<std::size_t> AddressBookPaneModel::filteredRowOf(const std::string& id) const
{
    for (std::size_t row = 0; row < m_filtered.size(); ++row) {
        if (m_all[m_filtered[row]].id == id) {
            return row;
        }
    }
    return std::nullopt;
}

// Setting the same id again does nothing. A new visible id also fills the recipient on the shared
// state and reports it in the status; an id hidden by the search is kept but fills nothing.
void AddressBookPaneModel::select(const std::optional<std::string>& id)
{
    if (id == m_selection) {
        return;
    }
    m_selection = id;
    Q_EMIT selectionChanged();
    if (!id) {
        return;
    }
    const auto row = filteredRowOf(*id);
    if (!row) {
        return;
    }
    const stores::PostalContact contact = filteredAt(*row);
    m_state.fillRecipient(contact);
    setStatus(qs(PaneTexts::filledLabel(contact.name)));
}

void AddressBookPaneModel::reload()
{
    (void)load();
}

// Returns false when the book cannot be read, so callers keep the read error in the status instead
// of writing their success text.
bool AddressBookPaneModel::load()
{
    try {
        const stores::LocalAddressStore& book = m_state.addressBook();
        if (!book.isUsable()) {
            throw DatabaseError(book.openError());
        }
        m_all = book.rows("");
    }
    catch (const std::exception& error) {
        // A book that cannot be read shows as empty; the status says why, and the error log
        // once, though every showing of the pane reads the book again.
        m_all.clear();
        // The filter is rebuilt on the empty list so that no old index in m_filtered points into
        // the cleared rows.
        m_filter = contacts::AddressFilter(m_all);
        refilter();
        Q_EMIT rowsChanged();
        setStatus(qs(PaneTexts::couldntRead(error.what())));
        m_state.errorLog().recordOnce(PaneTexts::bookContext, error);
        return false;
    }
    // The filter is rebuilt from the new rows before refilter, because m_filtered holds indices
    // into m_all that filteredRowOf follows.
    m_filter = contacts::AddressFilter(m_all);
    refilter();
    Q_EMIT rowsChanged();
    // The count is shown only when no status is set, so an earlier message is not overwritten
    // here.
    if (!m_all.empty() && m_status.isEmpty()) {
        setStatus(qs(PaneTexts::addresses(m_all.size())));
    }
    return true;
}

void AddressBookPaneModel::refilter()
{
    m_filtered = m_filter.matching(m_query.toStdString());
}

// A new contact starts with country US and every other field at its default.
void AddressBookPaneModel::newAddress()
{
    stores::PostalContact contact;
    contact.country = "US";
    m_editSheet = std::move(contact);
    Q_EMIT editSheetChanged();
}

// Nothing opens when there is no selected id or when the search hides it.
void AddressBookPaneModel::editSelected()
{
    if (!m_selection) {
        return;
    }
    const auto row = filteredRowOf(*m_selection);
    if (!row) {
        return;
    }
    m_editSheet = filteredAt(*row);
    Q_EMIT editSheetChanged();
}

// Returns the error text for the sheet to show, or nothing on success; only DatabaseError is
// caught here.
std::optional<QString> AddressBookPaneModel::save(const stores::PostalContact& contact)
{
    try {
        m_state.addressBook().upsert(contact);
    }
    catch (const DatabaseError& error) {
        setStatus(qs(PaneTexts::couldntSave(contact.name, error.what())));
        m_state.errorLog().record(PaneTexts::bookContext, error, false);
        return qs(error.what());
    }
    // A book that cannot be read back keeps that reason on show.
    if (load()) {
        setStatus(qs(PaneTexts::saved(contact.name)));
    }
    return std::nullopt;
}

void AddressBookPaneModel::closeSheet()
{
    if (!m_editSheet) {
        return;
    }
    m_editSheet.reset();
    Q_EMIT editSheetChanged();
}

void AddressBookPaneModel::deleteSelected()
{
    if (!m_selection) {
        return;
    }
    // The stored row, found also when the search hides it; its id is the stored key.
    stores::PostalContact target;
    target.id = *m_selection;
    try {
        m_state.addressBook().remove(target);
    }
    catch (const DatabaseError& error) {
        setStatus(qs(PaneTexts::couldntDelete(error.what())));
        m_state.errorLog().record(PaneTexts::bookContext, error, false);
        return;
    }
    // The selection is cleared before reloading, so the removed id is no longer held and
    // selectionChanged disables edit and delete.
    select(std::nullopt);
    if (load()) {
        setStatus(text(PaneTexts::deleted));
    }
}

void AddressBookPaneModel::setStatus(const QString& status)
{
    if (status == m_status) {
        return;
    }
    m_status = status;
    Q_EMIT statusChanged();
}

void AddressBookPaneModel::setImporting(bool importing)
{
    if (importing == m_importing) {
        return;
    }
    m_importing = importing;
    Q_EMIT importingChanged();
}

// A failed load keeps its read error in the status instead of the import counts.
void AddressBookPaneModel::finishImport(const stores::MergeResult& result)
{
    if (!load()) {
        return;
    }
    setStatus(qs(PaneTexts::imported(result.imported, result.skipped, result.failures.size(), m_all.size())));
}

// Static and given the state plus a QPointer, so it still merges and logs after the model is
// destroyed; the model is touched only while the pointer is live.
void AddressBookPaneModel::mergeImport(state::AppState& state, const QPointer<AddressBookPaneModel>& pane,
                                       const Contacts& contacts, const char* context)
{
    stores::MergeResult result;
    try {
        result = state.addressBook().merge(contacts);
    }
    catch (const std::exception& error) {
        // The whole batch was rolled back.
        state.errorLog().record(context, error, false);
        if (pane) {
            pane->setStatus(qs(error.what()));
        }
        return;
    }
    // Rows that failed one by one do not stop the merge; they are logged together, and their count
    // reaches the status through finishImport.
    if (!result.failures.empty()) {
        state.errorLog().record(context, DatabaseError(PaneTexts::notSaved(result.failures)), false);
    }
    if (pane) {
        pane->finishImport(result);
    }
}

// Either contacts holds the read result or failure holds what the read threw; a non-empty
// timeoutText replaces a timeout's own message. Importing is turned off in every case.
void AddressBookPaneModel::finishRead(state::AppState& state, const QPointer<AddressBookPaneModel>& pane,
                                      const std::optional<Contacts>& contacts, const std::exception_ptr& failure,
                                      const char* context, const QString& timeoutText)
{
    if (contacts) {
        mergeImport(state, pane, *contacts, context);
    }
    else {
        QString shown;
        try {
            // Rethrowing sorts the stored exception by type: a timeout, then any std::exception,
            // then anything else under a generic Error.
            std::rethrow_exception(failure);
        }
        catch (const contacts::AddressLoadTimeout& timeout) {
            state.errorLog().record(context, timeout, false);
            shown = timeoutText.isEmpty() ? qs(timeout.what()) : timeoutText;
        }
        catch (const std::exception& error) {
            state.errorLog().record(context, error, false);
            shown = qs(error.what());
        }
        catch (...) {
            const Error unknown("Unknown error.");
            state.errorLog().record(context, unknown, false);
            shown = qs(unknown.what());
        }
        if (pane) {
            pane->setStatus(shown);
        }
    }
    if (pane) {
        pane->setImporting(false);
    }
}

// Uses the Endicia file at its usual place when there is one and asks with a file dialog only
// otherwise. Importing is never set here, so the progress view does not show for this import.
QCoro::Task<> AddressBookPaneModel::importEndicia(QWidget* dialogParent)
{
    const QPointer<AddressBookPaneModel> self(this);
    state::AppState& state = m_state;
    std::optional<std::filesystem::path> file = stores::LocalAddressStore::endiciaPlistPath(state.paths());
    if (!file) {
        const QString start = endiciaStartFolder(state.paths());
        const auto chosen =
            co_await state.desktop().fileDialogs.openFile(dialogParent, endiciaTitle(), endiciaFilters(), start);
        // After the await the model may be gone or the dialog cancelled; either ends the import
        // with nothing changed.
        if (!self || !chosen) {
            co_return;
        }
        file = chosen->toStdString();
    }
    Contacts contacts;
    try {
        contacts = stores::LocalAddressStore::importEndicia(*file);
    }
    catch (const std::exception& error) {
        state.errorLog().record(PaneTexts::endiciaContext, error, false);
        // self was checked after the only await, so this object is still alive here.
        setStatus(qs(error.what()));
        co_return;
    }
    mergeImport(state, self, contacts, PaneTexts::endiciaContext);
}

QCoro::Task<> AddressBookPaneModel::importVCard(QWidget* dialogParent)
{
    const QPointer<AddressBookPaneModel> self(this);
    state::AppState& state = m_state;
    const auto chosen = co_await state.desktop().fileDialogs.openFile(dialogParent, vcardTitle(), vcardFilters(), {});
    if (!self || !chosen) {
        co_return;
    }
    // Importing starts only after a file is chosen, so a cancelled dialog leaves the pane
    // unchanged.
    setImporting(true);
    setStatus(text(PaneTexts::parsingVCard));

    contacts::ContactsAddressProvider& provider = state.appleContacts();
    const std::filesystem::path file = chosen->toStdString();
    auto read = [&provider, file](std::function<void(platform::WorkOutcome<Contacts>)> done) {
        provider.vcardFileContacts(file, std::move(done));
    };
    std::optional<Contacts> contacts;
    std::exception_ptr failure;
    try {
        // Anything the await throws is kept in failure and handed to finishRead, which logs it and
        // ends importing.
        contacts = co_await awaitOutcome<Contacts>(read);
    }
    catch (...) {
        failure = std::current_exception();
    }
    finishRead(state, self, contacts, failure, PaneTexts::vcardContext, {});
}

// Asks for access first and then reads all contacts, showing progress in the status; each step can
// end the import, and finishRead or the denied branch turns importing off.
QCoro::Task<> AddressBookPaneModel::importAppleContacts()
{
    const QPointer<AddressBookPaneModel> self(this);
    state::AppState& state = m_state;
    contacts::ContactsAddressProvider& provider = state.appleContacts();
    setImporting(true);
    setStatus(text(PaneTexts::askingAccess));

    auto ask = [&provider](std::function<void(platform::WorkOutcome<bool>)> done) {
        provider.requestAccess(std::move(done));
    };
    std::optional<bool> granted;
    std::exception_ptr failure;
    try {
        granted = co_await awaitOutcome<bool>(ask);
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (!granted) {
        // The contacts did not say whether they may be read: told like a read that did not answer.
        finishRead(state, self, std::nullopt, failure, PaneTexts::contactsContext, text(PaneTexts::contactsTimedOut));
        co_return;
    }
    // A clear refusal is no error: nothing is logged, and only the status tells the user.
    if (!*granted) {
        if (self) {
            self->setStatus(text(PaneTexts::accessDenied));
            self->setImporting(false);
        }
        co_return;
    }
    // Progress callbacks may come after the model is gone, so they too go through self.
    provider.setOnProgress([self](std::size_t scanned) {
        if (self) {
            self->setStatus(qs(PaneTexts::readingProgress(scanned)));
        }
    });
    // self is checked again because the access request was awaited.
    if (self) {
        self->setStatus(text(PaneTexts::readingContacts));
    }

    auto read = [&provider](std::function<void(platform::WorkOutcome<Contacts>)> done) {
        provider.allContacts(std::move(done));
    };
    std::optional<Contacts> contacts;
    try {
        contacts = co_await awaitOutcome<Contacts>(read);
    }
    catch (...) {
        failure = std::current_exception();
    }
    finishRead(state, self, contacts, failure, PaneTexts::contactsContext, text(PaneTexts::contactsTimedOut));
}

} // namespace postwick::gui::addressbook
