#pragma once

#include <QStringList>

#include "core/platform/UrlRules.h"
#include "gui/common/UrlOpener.h"

namespace postwick::test {

// Keeps every page it would open in the browser, under the same rule as the real opener.
class RecordingUrlOpener final : public gui::UrlOpener {
public:
    bool open(const QString& url) override
    {
        if (!platform::isWebPageUrl(url.toStdString())) {
            return false;
        }
        m_opened.append(url);
        return true;
    }
    [[nodiscard]] const QStringList& opened() const { return m_opened; }

private:
    QStringList m_opened;
};

} // namespace postwick::test
