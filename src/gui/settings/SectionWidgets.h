#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QLabel;
class QListWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Small pieces the settings sections are drawn with.
namespace postwick::gui::settings {

// A plain-text label in the font and colour.
[[nodiscard]] QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour,
                                QWidget* parent = nullptr);
void setTextColour(QWidget* widget, const QColor& colour);
// The TEST (orange) or LIVE (red) tag of a key.
[[nodiscard]] QLabel* keyBadge(bool test, QWidget* parent = nullptr);
void showKeyBadge(QLabel* badge, bool test);
// A horizontal rule between parts of a section.
[[nodiscard]] QWidget* divider(QWidget* parent = nullptr);

// A list of fixed size with its "+" and "−" buttons under it, for the caller's layout.
struct ListColumn {
    QVBoxLayout* layout;
    QListWidget* list;
    QToolButton* add;
    QToolButton* remove;
};
[[nodiscard]] ListColumn listColumn(QWidget* parent, QSize size, const QString& listName, const QString& addName,
                                    const QString& removeName);

} // namespace postwick::gui::settings
