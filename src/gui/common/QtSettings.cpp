/*
 * Stores typed settings in a QSettings file as tagged text and tells observers about changes. Each
 * QtSettings owns a LockedSettings store, kept on the main thread, whose mutex guards every read,
 * write and delayed file write. Each also owns a QtSettingsState, which a process-wide Registry
 * holds only weakly. setValue and remove write under the lock and then announce the key to every
 * live state over the same file: directly on the main thread, or by queued calls that hold weak
 * pointers. encode and decodeTagged convert values to and from tagged text, and decode also
 * accepts native string lists and untagged text.
 */
#include "gui/common/QtSettings.h"

#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMetaObject>
#include <QSettings>
#include <QStringList>
#include <QThread>
#include <QtDebug>

#include "core/platform/SettingsObservers.h"

namespace postwick::gui {

namespace detail {

// What one QtSettings shares with the notifications queued for it, which may outlive it.
struct QtSettingsState {
    explicit QtSettingsState(QString file)
        : fileName(std::move(file))
    {
    }

    // The registry matches instances by this name, so only objects over the same file hear each
    // other.
    const QString fileName;
    platform::SettingsObservers observers;
};

} // namespace detail

namespace {

using detail::QtSettingsState;
using platform::SettingValue;

const QString boolTag = QStringLiteral("bool:");
const QString intTag = QStringLiteral("int:");
const QString doubleTag = QStringLiteral("double:");
const QString stringTag = QStringLiteral("string:");
const QString listTag = QStringLiteral("list:");

// QSettings shares one store per file within the process; this mirrors it for change
// notices, so that every QtSettings over a file hears the changes made through the others.
class Registry final {
public:
    void add(const std::shared_ptr<QtSettingsState>& state)
    {
        std::lock_guard lock(m_mutex);
        // Expired entries are removed on each add, so the list does not keep growing as QtSettings
        // objects are destroyed.
        std::erase_if(m_states, [](const auto& weak) { return weak.expired(); });
        m_states.push_back(state);
    }

    // The strong pointers are collected under the lock, and observers are called after it is
    // released.
    [[nodiscard]] std::vector<std::shared_ptr<QtSettingsState>> over(const QString& fileName)
    {
        std::vector<std::shared_ptr<QtSettingsState>> result;
        std::lock_guard lock(m_mutex);
        for (const auto& weak : m_states) {
            if (auto state = weak.lock(); state && state->fileName == fileName) {
                result.push_back(std::move(state));
            }
        }
        return result;
    }

private:
    std::mutex m_mutex;
    std::vector<std::weak_ptr<QtSettingsState>> m_states;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

void announce(const QString& fileName, const std::string& key)
{
    // The list includes the state of the object that made the change, so its own observers hear it
    // too.
    const auto states = registry().over(fileName);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        for (const auto& state : states) {
            state->observers.notify(key);
        }
        return;
    }
    for (const auto& state : states) {
        // A weak pointer, so a QtSettings destroyed before the queued call runs is simply skipped.
        std::weak_ptr<QtSettingsState> weak = state;
        QMetaObject::invokeMethod(
            app,
            [weak, key] {
                if (auto alive = weak.lock()) {
                    alive->observers.notify(key);
                }
            },
            Qt::QueuedConnection);
    }
}

QString encode(const SettingValue& value)
{
    if (const auto* b = std::get_if<bool>(&value)) {
        return boolTag + (*b ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return intTag + QString::number(static_cast<qlonglong>(*i));
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // Uses the shortest text that reads back as the same double; for example, 0.1 becomes
        // "double:0.1".
        return doubleTag + QString::number(*d, 'g', QLocale::FloatingPointShortest);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return stringTag + QString::fromStdString(*s);
    }
    QJsonArray array;
    for (const auto& item : std::get<std::vector<std::string>>(value)) {
        array.append(QString::fromStdString(item));
    }
    // For example, the list {"a", "b"} becomes list:["a","b"].
    return listTag + QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<SettingValue> decodeTagged(const QString& text)
{
    if (text.startsWith(stringTag)) {
        return text.mid(stringTag.size()).toStdString();
    }
    if (text.startsWith(boolTag)) {
        const QString rest = text.mid(boolTag.size());
        // Only these exact words are accepted. "bool:1" or "bool:TRUE" fail here, and decode then
        // reads them as text.
        if (rest == QLatin1String("true") || rest == QLatin1String("false")) {
            return rest == QLatin1String("true");
        }
        return std::nullopt;
    }
    bool ok = false;
    if (text.startsWith(intTag)) {
        // Junk or an out-of-range number sets ok to false. For example, "int:12x" is then read
        // back as the text "int:12x".
        const qlonglong i = text.mid(intTag.size()).toLongLong(&ok);
        return ok ? std::optional<SettingValue>(static_cast<std::int64_t>(i)) : std::nullopt;
    }
    if (text.startsWith(doubleTag)) {
        const double d = text.mid(doubleTag.size()).toDouble(&ok);
        return ok ? std::optional<SettingValue>(d) : std::nullopt;
    }
    if (text.startsWith(listTag)) {
        const QJsonDocument document = QJsonDocument::fromJson(text.mid(listTag.size()).toUtf8());
        // Invalid JSON, or JSON that is not an array, is rejected.
        if (!document.isArray()) {
            return std::nullopt;
        }
        std::vector<std::string> items;
        for (const auto& item : document.array()) {
            // A single element that is not a string rejects the whole list.
            if (!item.isString()) {
                return std::nullopt;
            }
            items.push_back(item.toString().toStdString());
        }
        return items;
    }
    return std::nullopt;
}

SettingValue decode(const QVariant& stored)
{
    // A value the backend returns as a string list is taken item by item, without a tag.
    if (stored.metaType().id() == QMetaType::QStringList) {
        std::vector<std::string> items;
        for (const auto& item : stored.toStringList()) {
            items.push_back(item.toStdString());
        }
        return items;
    }
    const QString text = stored.toString();
    if (auto tagged = decodeTagged(text)) {
        return *tagged;
    }
    // Untagged or unparsable text is returned exactly as it is stored.
    return text.toStdString();
}

void warnIfUnsaved(const QSettings& settings)
{
    if (settings.status() != QSettings::NoError) {
        qWarning() << "Settings could not be saved to" << settings.fileName();
    }
}

} // namespace

namespace detail {

// QSettings writes its file from an event on its own thread (the main thread) shortly
// after a change; the lock keeps that apart from calls made on other threads. QSettings
// objects over the same file share their data within the process.
class LockedSettings final : public QSettings {
public:
    explicit LockedSettings(const QString& fileName)
        : QSettings(fileName, QSettings::NativeFormat)
    {
    }

    std::mutex mutex;

protected:
    bool event(QEvent* event) override
    {
        // Only UpdateRequest, which the file-writing event uses, takes the lock; other events pass
        // through without it.
        if (event->type() != QEvent::UpdateRequest) {
            return QSettings::event(event);
        }
        std::lock_guard lock(mutex);
        const bool handled = QSettings::event(event);
        warnIfUnsaved(*this);
        return handled;
    }
};

void LockedSettingsDeleter::operator()(LockedSettings* settings) const
{
    {
        std::lock_guard lock(settings->mutex);
        // The final sync runs under the lock, so pending changes reach the file before the object
        // goes away.
        settings->sync();
        warnIfUnsaved(*settings);
    }
    // Deleted at once on its own thread; from any other thread, deletion is posted to that thread
    // with deleteLater.
    if (QThread::currentThread() == settings->thread()) {
        delete settings;
    }
    else {
        settings->deleteLater();
    }
}

} // namespace detail

QtSettings::QtSettings()
{
    // Used only to find the platform's file path for this organisation and application. The store
    // is then opened on that file name.
    const QSettings located(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Northvale"),
                            QStringLiteral("Postwick"));
    m_store.reset(new detail::LockedSettings(located.fileName()));
    // Its periodic writes run on the main thread, whichever thread made this object.
    if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr && app->thread() != m_store->thread()) {
        // The object has just been created on the current thread, which is what moveToThread
        // requires.
        m_store->moveToThread(app->thread());
    }
    m_state = std::make_shared<QtSettingsState>(located.fileName());
    // Registered so that changes made through other QtSettings over this file reach its observers.
    registry().add(m_state);
}

QtSettings::~QtSettings() = default;

std::optional<platform::SettingValue> QtSettings::value(const std::string& key) const
{
    QVariant stored;
    {
        std::lock_guard lock(m_store->mutex);
        stored = m_store->value(QString::fromStdString(key));
    }
    // An invalid QVariant means the key is absent.
    if (!stored.isValid()) {
        return std::nullopt;
    }
    return decode(stored);
}

void QtSettings::setValue(const std::string& key, const platform::SettingValue& value)
{
    {
        std::lock_guard lock(m_store->mutex);
        m_store->setValue(QString::fromStdString(key), encode(value));
    }
    // Announced after the lock is released, so observers can read settings without blocking on the
    // mutex that is already held.
    announce(m_state->fileName, key);
}

void QtSettings::remove(const std::string& key)
{
    {
        std::lock_guard lock(m_store->mutex);
        const QString name = QString::fromStdString(key);
        // Removing a key that does not exist announces nothing.
        if (!m_store->contains(name)) {
            return;
        }
        m_store->remove(name);
    }
    announce(m_state->fileName, key);
}

platform::Settings::ObserverId QtSettings::addObserver(Observer observer)
{
    // Observers live in the shared state, so queued notifications can still reach them.
    return m_state->observers.add(std::move(observer));
}

void QtSettings::removeObserver(ObserverId id)
{
    m_state->observers.remove(id);
}

} // namespace postwick::gui
