#pragma once

#include "core/portal/PageAddress.h"
#include "core/portal/ScriptValue.h"

#include <QUrl>
#include <QVariant>

namespace postwick::gui {

// The parts of a URL the portal rules look at, as the engine's own URL parsed them.
[[nodiscard]] portal::PageAddress pageAddressOf(const QUrl& url);

// A script result by the JavaScript value's own type, never by QVariant's loose conversions.
[[nodiscard]] portal::ScriptValue scriptValueOf(const QVariant& value);

} // namespace postwick::gui
