#pragma once

#include <functional>
#include <string>

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include "gui/brand/SystemSymbols.h"
#include "gui/common/Theme.h"

// Small pieces the New Label sections share: labels, symbol pictures and the binding of a
// text field to one text of the model.
namespace postwick::gui::newlabel {

[[nodiscard]] inline QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

inline void setColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

// A label that shows its text as typed, never as markup.
[[nodiscard]] inline QLabel* plainLabel(const QString& text, const QFont& font, const char* objectName = nullptr)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (objectName) {
        label->setObjectName(QString::fromLatin1(objectName));
    }
    return label;
}

// The height a widget's contents take at that width.
[[nodiscard]] inline int neededHeight(const QWidget& widget, int width)
{
    return widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.minimumSizeHint().height();
}

// A symbol as a picture label, `points` high, in the colour.
[[nodiscard]] inline QLabel* symbolLabel(const QString& symbol, int points, const QColor& colour,
                                         const char* objectName = nullptr)
{
    auto* label = new QLabel;
    label->setPixmap(brand::SystemSymbols::pixmap(symbol, points, colour, label->devicePixelRatioF()));
    label->setFixedSize(points, points);
    if (objectName) {
        label->setObjectName(QString::fromLatin1(objectName));
    }
    return label;
}

// A button's symbol, in the colour of button text unless another is given.
[[nodiscard]] inline QIcon symbolIcon(const QString& symbol, int points, const QColor& colour = {})
{
    const QColor drawn = colour.isValid() ? colour : QApplication::palette().color(QPalette::ButtonText);
    return QIcon(brand::SystemSymbols::pixmap(symbol, points, drawn, 2.0));
}

// A text field that writes every keystroke to the model unchanged, and is rewritten only
// when the model's text differs from its own, so that typing keeps its cursor.
template <typename Sender, typename Signal>
void bindText(QLineEdit& edit, Sender& sender, Signal changed, std::function<std::string()> read,
              std::function<void(const std::string&)> write)
{
    const auto show = [&edit, read = std::move(read)] {
        const QString text = qt(read());
        if (edit.text() != text) {
            edit.setText(text);
        }
    };
    show();
    QObject::connect(&sender, changed, &edit, show);
    QObject::connect(&edit, &QLineEdit::textEdited, &edit,
                     [write = std::move(write)](const QString& text) { write(text.toStdString()); });
}

// A field with its title before it, kept together on one line; `spacing` -1 is the style's.
[[nodiscard]] inline QWidget* labelled(QLabel* title, QWidget* field, int spacing = -1)
{
    auto* pair = new QWidget;
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(title);
    layout->addWidget(field, 1);
    return pair;
}

[[nodiscard]] inline QLineEdit* lineEdit(const char* objectName, const QString& placeholder, int width = 0)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setPlaceholderText(placeholder);
    if (width > 0) {
        edit->setFixedWidth(width);
    }
    return edit;
}

} // namespace postwick::gui::newlabel
