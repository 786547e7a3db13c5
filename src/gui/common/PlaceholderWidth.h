#pragma once

#include <algorithm>

#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QStyle>
#include <QStyleOptionFrame>

namespace postwick::gui {

// The width at which a line edit shows the whole text, frame and text margins included (as
// QLineEdit sizes itself for its text).
[[nodiscard]] inline int textFieldWidth(const QLineEdit& edit, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QMargins margins = edit.textMargins();
    // QLineEdit keeps two pixels of its own on each side of the text, and a pixel for the caret.
    const int advance = edit.fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * 2 + 1;
    const QSize contents(advance, edit.fontMetrics().height());
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &edit).width();
}

// The width at which a line edit shows its whole placeholder.
[[nodiscard]] inline int placeholderWidth(const QLineEdit& edit)
{
    return textFieldWidth(edit, edit.placeholderText());
}

enum class PlaceholderFit {
    AtLeast, // the field may grow wider
    Exactly, // the field is as wide as the wider of the two
};

namespace detail {

// Measures again whenever what the width depends on changes: a section gets its page's font,
// and the application its style, after the field is made.
class PlaceholderWidthKeeper final : public QObject {
public:
    PlaceholderWidthKeeper(QLineEdit& edit, int width, PlaceholderFit fit)
        : QObject(&edit)
        , m_edit(edit)
        , m_width(width)
        , m_fit(fit)
    {
        apply();
        edit.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_edit && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
                                   event->type() == QEvent::Polish)) {
            apply();
        }
        return false;
    }

private:
    void apply()
    {
        const int width = std::max(m_width, placeholderWidth(m_edit));
        if (m_fit == PlaceholderFit::Exactly) {
            m_edit.setFixedWidth(width);
        }
        else {
            m_edit.setMinimumWidth(width);
        }
    }

    QLineEdit& m_edit;
    int m_width;
    PlaceholderFit m_fit;
};

} // namespace detail

// Keeps the field wide enough for its whole placeholder, and for `width`, for as long as it lives.
inline void keepPlaceholderWhole(QLineEdit& edit, PlaceholderFit fit, int width = 0)
{
    new detail::PlaceholderWidthKeeper(edit, width, fit);
}

} // namespace postwick::gui
