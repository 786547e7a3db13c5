/*
 * Converts the web engine's URL and script-result types into the portal core's plain types.
 */
#include "gui/portal/PortalConversions.h"

namespace postwick::gui::portal {

postwick::portal::PageAddress pageAddressOf(const QUrl& url)
{
    postwick::portal::PageAddress address;
    // An invalid URL gives a default address with none of its parts filled in.
    if (!url.isValid()) {
        return address;
    }
    address.scheme = url.scheme().toLower().toStdString();
    address.host = url.host(QUrl::FullyEncoded).toStdString();
    // When the URL names no port, https gets 443 and http gets 80; any other scheme gets -1.
    int defaultPort = -1;
    if (address.scheme == "https") {
        defaultPort = 443;
    }
    else if (address.scheme == "http") {
        defaultPort = 80;
    }
    address.port = url.port(defaultPort);
    address.path = url.path(QUrl::FullyEncoded).toStdString();
    address.query = url.query(QUrl::FullyEncoded).toStdString();
    return address;
}

postwick::portal::ScriptValue scriptValueOf(const QVariant& value)
{
    if (!value.isValid()) {
        return {};
    }
    // Every numeric type becomes a double, a JavaScript null and an invalid variant both give the
    // default value, and any other type, such as a list or map, is marked as other.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return postwick::portal::ScriptValue::boolean(value.toBool());
    case QMetaType::QString:
        return postwick::portal::ScriptValue::text(value.toString().toStdString());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return postwick::portal::ScriptValue::number(value.toDouble());
    case QMetaType::Nullptr:
        return {};
    default:
        return postwick::portal::ScriptValue::other();
    }
}

} // namespace postwick::gui::portal
