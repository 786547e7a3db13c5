#pragma once

#include <QString>

namespace postwick::test {

// A button's or menu item's text as it is drawn: "&&" is one "&", and a lone "&" only marks
// the keyboard mnemonic that follows it, so it is not shown.
[[nodiscard]] inline QString shownText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

} // namespace postwick::test
