#include "gui/state/LabelPurchases.h"

#include <algorithm>
#include <exception>

#include "core/label/HandedOverPurchase.h"
#include "core/label/Purchase.h"
#include "core/platform/CancellationToken.h"
#include "core/stores/PendingLabelJournal.h"

namespace postwick::gui::state {

LabelPurchases::Ticket::~Ticket()
{
    if (open()) {
        m_owner->conclude(*this, Outcome::Unknown);
    }
}

LabelPurchases::Ticket& LabelPurchases::Ticket::operator=(Ticket&& other) noexcept
{
    if (this != &other) {
        if (open()) {
            m_owner->conclude(*this, Outcome::Unknown);
        }
        m_owner = std::exchange(other.m_owner, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

LabelPurchases::LabelPurchases(const stores::PendingLabelJournal& journal, QObject* parent)
    : QObject(parent)
    , m_journal(journal)
    , m_checks(std::make_shared<platform::CancellationToken>())
{
}

LabelPurchases::~LabelPurchases()
{
    writeUnwritten();
}

void LabelPurchases::writeUnwritten()
{
    for (Record& record : m_records) {
        if (!record.unwritten) {
            continue;
        }
        try {
            m_journal.writeRequest(record.entry);
            record.unwritten = false;
        }
        catch (const std::exception&) {
            // Still no room: tried again at the next look-up.
        }
    }
}

QString LabelPurchases::nameOf(const label::PurchaseSnapshot& order)
{
    const std::string& name = !order.recipient.name.empty() ? order.recipient.name : order.recipient.company;
    return QString::fromStdString(!name.empty() ? name : order.recipient.oneLine());
}

LabelPurchases::Parcel LabelPurchases::parcelOf(const label::PurchaseSnapshot& order)
{
    return {order.recipient, order.reference, label::Purchase::recipientLine(order.recipient)};
}

bool LabelPurchases::sameParcel(const std::string& reference, const std::string& recipientLine,
                                const stores::RequestedLabel& entry)
{
    if (!reference.empty() && !entry.row.reference.empty()) {
        return reference == entry.row.reference;
    }
    return recipientLine == entry.row.recipient;
}

LabelPurchases::Ticket LabelPurchases::press(const label::PurchaseSnapshot& order, stores::RequestedLabel entry)
{
    Record record;
    record.id = ++m_lastId;
    record.name = nameOf(order);
    record.parcel = parcelOf(order);
    record.entry = m_journal.newRequest(std::move(entry));
    record.thisRun = true;
    m_spentRates.insert(order.rate.objectId);
    m_records.push_back(std::move(record));
    Q_EMIT changed();
    return Ticket(*this, m_lastId);
}

stores::RequestedLabel& LabelPurchases::entry(const Ticket& ticket)
{
    Record* record = find(ticket.m_id);
    Q_ASSERT(record != nullptr);
    return record->entry;
}

std::optional<LabelPurchases::Refusal> LabelPurchases::refusal(const label::PurchaseSnapshot& order) const
{
    if (spent(order.rate.objectId)) {
        return Refusal{std::string(label::HandedOverPurchase::rateUsedText), {}};
    }
    const Parcel parcel = parcelOf(order);
    for (const Record& record : m_records) {
        if (!sameParcel(parcel.reference, parcel.recipientLine, record.entry)) {
            continue;
        }
        switch (record.stage) {
        case Stage::InFlight:
            return Refusal{label::HandedOverPurchase::stillBeingBought(record.name.toStdString()), record.entry.rateId};
        case Stage::Unknown:
            // Time alone settles nothing: a list that did not answer once may name the label yet.
            if (!record.letGo) {
                return Refusal{label::HandedOverPurchase::stillAsking(record.name.toStdString()), record.entry.rateId};
            }
            break;
        case Stage::NotBoughtYet:
            // Said not bought: the clerk may buy it again, at a fresh rate; a label found later is
            // said to be a possible second one.
            break;
        }
    }
    return std::nullopt;
}

bool LabelPurchases::spent(const std::string& rateId) const
{
    return m_spentRates.contains(rateId);
}

void LabelPurchases::told(const stores::RequestedLabel& entry, bool checkable)
{
    const auto record =
        std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.entry.file == entry.file; });
    if (record == m_records.end()) {
        return;
    }
    bool& said = checkable ? record->entry.toldWaiting : record->entry.toldUnchecked;
    if (!said) {
        said = true;
        try {
            m_journal.writeRequest(record->entry);
        }
        catch (const std::exception&) {
            // A full disk: not said again in this run, and written once there is room; a run that
            // ends first leaves it to be said again at the next start rather than never.
            record->unwritten = true;
        }
    }
    if (!checkable && !record->letGo) {
        record->letGo = true;
        Q_EMIT changed();
    }
}

void LabelPurchases::conclude(Ticket& ticket, Outcome outcome)
{
    if (!ticket.open()) {
        return;
    }
    const std::uint64_t id = std::exchange(ticket.m_id, 0);
    ticket.m_owner = nullptr;
    const auto record = std::find_if(m_records.begin(), m_records.end(), [id](const Record& r) { return r.id == id; });
    if (record != m_records.end()) {
        set(record, outcome);
    }
}

void LabelPurchases::conclude(const stores::RequestedLabel& entry, Outcome outcome)
{
    const auto record =
        std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.entry.file == entry.file; });
    if (record != m_records.end()) {
        set(record, outcome);
        return;
    }
    // An entry the look-up settled before it was taken in.
    Record taken;
    taken.id = ++m_lastId;
    taken.stage = Stage::Unknown;
    taken.name = QString::fromStdString(entry.recipientName);
    taken.entry = entry;
    m_records.push_back(std::move(taken));
    set(std::prev(m_records.end()), outcome);
}

void LabelPurchases::set(std::vector<Record>::iterator record, Outcome outcome)
{
    switch (outcome) {
    case Outcome::BoughtNotRecorded:
    case Outcome::Unknown:
        record->stage = Stage::Unknown;
        Q_EMIT changed();
        return;
    case Outcome::NotBoughtYet:
        record->stage = Stage::NotBoughtYet;
        record->entry.notBoughtYet = true;
        try {
            m_journal.writeRequest(record->entry);
        }
        catch (const std::exception&) {
            // Until it is written, a next start meets it as unknown and refuses the parcel.
            record->unwritten = true;
        }
        Q_EMIT changed();
        return;
    case Outcome::Printed:
    case Outcome::RecordedUnprinted:
    case Outcome::Refused:
    case Outcome::NotSent:
    case Outcome::NotBought:
    case Outcome::Found:
    case Outcome::Refunded:
    case Outcome::AlreadyRecorded:
        break;
    }
    const stores::RequestedLabel entry = record->entry;
    const bool dropped = !m_ended.insert(entry.file).second;
    m_records.erase(record);
    if (!dropped) {
        dropEntry(entry);
    }
    if (outcome == Outcome::Found) {
        Q_EMIT labelFound(entry);
    }
    Q_EMIT changed();
}

void LabelPurchases::dropEntry(const stores::RequestedLabel& entry) const
{
    // At once, on the main thread: an entry that outlived a purchase whose label the spooler has
    // would be said unprinted at the next start, and a forced exit may follow the quit closely.
    try {
        m_journal.dropRequest(entry);
    }
    catch (const std::exception&) {
        // Met again by the next look-up, which finds it settled the same way.
    }
}

void LabelPurchases::recorded(const Ticket& ticket, const stores::ShipmentRecord& row)
{
    Record* record = find(ticket.m_id);
    if (record == nullptr) {
        return;
    }
    record->entry.recorded = true;
    record->entry.row.transactionID = row.transactionID;
    record->entry.row.tracking = row.tracking;
    try {
        m_journal.writeRequest(record->entry);
    }
    catch (const std::exception&) {
        // A full disk: written once there is room, if the purchase has not ended by then.
        record->unwritten = true;
    }
}

void LabelPurchases::markPrinted(const Ticket& ticket)
{
    Record* record = find(ticket.m_id);
    if (record == nullptr) {
        return;
    }
    record->entry.printed = true;
    try {
        m_journal.writeRequest(record->entry);
    }
    catch (const std::exception&) {
        // A full disk: this run knows it, and writes it once there is room.
        record->unwritten = true;
    }
}

stores::RequestedLabel LabelPurchases::known(stores::RequestedLabel entry) const
{
    const Record* record = find(entry.file);
    if (record == nullptr) {
        return entry;
    }
    // Each of these is only ever set.
    entry.printed = entry.printed || record->entry.printed;
    entry.toldWaiting = entry.toldWaiting || record->entry.toldWaiting;
    entry.toldUnchecked = entry.toldUnchecked || record->entry.toldUnchecked;
    entry.notBoughtYet = entry.notBoughtYet || record->entry.notBoughtYet;
    return entry;
}

void LabelPurchases::adopt(const stores::RequestedLabel& entry)
{
    if (find(entry.file) != nullptr || m_ended.contains(entry.file)) {
        return;
    }
    m_spentRates.insert(entry.rateId);
    Record record;
    record.id = ++m_lastId;
    record.stage = entry.notBoughtYet ? Stage::NotBoughtYet : Stage::Unknown;
    record.name = QString::fromStdString(!entry.recipientName.empty() ? entry.recipientName : entry.row.recipient);
    record.entry = entry;
    record.parcel.reference = entry.row.reference;
    record.parcel.recipientLine = entry.row.recipient;
    // Said unable to be checked, by this run or an earlier one: let go for good, looked up quietly.
    record.letGo = entry.toldUnchecked;
    m_records.push_back(std::move(record));
    Q_EMIT changed();
}

bool LabelPurchases::busyWith(const stores::RequestedLabel& entry) const
{
    if (m_ended.contains(entry.file)) {
        return true;
    }
    return std::any_of(m_records.begin(), m_records.end(),
                       [&](const Record& r) { return r.stage == Stage::InFlight && r.entry.file == entry.file; });
}

bool LabelPurchases::ofThisRun(const stores::RequestedLabel& entry) const
{
    const Record* record = find(entry.file);
    return record != nullptr && record->thisRun;
}

bool LabelPurchases::waiting() const
{
    return std::any_of(m_records.begin(), m_records.end(), [](const Record& r) { return r.stage != Stage::InFlight; });
}

bool LabelPurchases::isEmpty() const
{
    return std::none_of(m_records.begin(), m_records.end(), [](const Record& r) { return r.stage == Stage::InFlight; });
}

QStringList LabelPurchases::recipients() const
{
    QStringList names;
    for (const Record& record : m_records) {
        if (record.stage == Stage::InFlight) {
            names.push_back(record.name);
        }
    }
    return names;
}

std::vector<LabelPurchases::Parcel> LabelPurchases::parcels() const
{
    std::vector<Parcel> all;
    for (const Record& record : m_records) {
        if (record.stage != Stage::NotBoughtYet) {
            all.push_back(record.parcel);
        }
    }
    return all;
}

void LabelPurchases::markQuitting()
{
    m_quitting = true;
    m_checks->cancel();
}

LabelPurchases::Record* LabelPurchases::find(std::uint64_t id)
{
    const auto found = std::find_if(m_records.begin(), m_records.end(), [id](const Record& r) { return r.id == id; });
    return found != m_records.end() ? &*found : nullptr;
}

const LabelPurchases::Record* LabelPurchases::find(const std::filesystem::path& file) const
{
    const auto found =
        std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.entry.file == file; });
    return found != m_records.end() ? &*found : nullptr;
}

} // namespace postwick::gui::state
