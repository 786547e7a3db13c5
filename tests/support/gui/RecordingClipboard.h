#pragma once

#include <QStringList>

#include "gui/common/Clipboard.h"

namespace postwick::test {

// Keeps every text put on the clipboard; the last one is what it holds.
class RecordingClipboard final : public gui::Clipboard {
public:
    void setText(const QString& text) override { m_texts.append(text); }
    [[nodiscard]] const QStringList& texts() const { return m_texts; }

private:
    QStringList m_texts;
};

} // namespace postwick::test
