#include "gui/common/PlainToolTip.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <QToolTip>

namespace postwick::gui {
namespace {

// Tips show at the pointer: half the width of the screen it is on.
int widestLine()
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry().width() / 2 : 640;
}

// The line cut into pieces no wider than `widest` in the tip's font.
void appendWrapped(const QString& line, const QFont& font, int widest, QStringList& lines)
{
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine()) {
        piece.setLineWidth(widest);
        QString text = line.mid(piece.textStart(), piece.textLength());
        // The space a line breaks at stays behind, as in any wrapped text.
        while (text.size() > 1 && text.back().isSpace()) {
            text.chop(1);
        }
        lines << text;
    }
    layout.endLayout();
}

} // namespace

QString plainToolTipText(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    const QFont font = QToolTip::font();
    const QFontMetrics metrics(font);
    const int widest = widestLine();
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (metrics.horizontalAdvance(line) <= widest) {
            lines << line;
        }
        else {
            appendWrapped(line, font, widest, lines);
        }
    }
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QLatin1Char('\n')).toHtmlEscaped() +
           QStringLiteral("</p>");
}

QVariant plainToolTip(const QVariant& display)
{
    const QString text = plainToolTipText(display.toString());
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace postwick::gui
