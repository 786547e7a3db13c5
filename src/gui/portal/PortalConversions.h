#pragma once

#include <QUrl>
#include <QVariant>

#include "core/portal/PageAddress.h"
#include "core/portal/ScriptValue.h"

namespace postwick::gui::portal {

// The parts of a URL the portal rules look at, as the engine's own URL parsed them.
[[nodiscard]] postwick::portal::PageAddress pageAddressOf(const QUrl& url);

// A script result by the JavaScript value's own type, never by QVariant's loose conversions.
[[nodiscard]] postwick::portal::ScriptValue scriptValueOf(const QVariant& value);

} // namespace postwick::gui::portal
