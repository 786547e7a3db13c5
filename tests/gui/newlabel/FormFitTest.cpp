// The New Label form in the application's main window at its smallest size, beside the address
// book: every field and button of every section lies in the form's visible width, the form
// never scrolls sideways, and each field stays wide enough for what it holds.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "SignedInFixture.h"
#include "gui/common/PlaceholderWidth.h"

namespace postwick::gui::newlabel {

namespace {

// What a clerk puts in a field, beyond its placeholder, that the field shows whole.
const std::map<QString, QString> typicalTexts = {
    {QStringLiteral("zipLineEdit"), QStringLiteral("94117")},
    {QStringLiteral("stateLineEdit"), QStringLiteral("CA")},
    {QStringLiteral("weightLbLineEdit"), QStringLiteral("70")},
    {QStringLiteral("weightOzLineEdit"), QStringLiteral("15.9")},
    {QStringLiteral("dimLengthLineEdit"), QStringLiteral("24.5")},
    {QStringLiteral("dimWidthLineEdit"), QStringLiteral("24.5")},
    {QStringLiteral("dimHeightLineEdit"), QStringLiteral("24.5")},
    {QStringLiteral("insuranceLineEdit"), QStringLiteral("250.00")},
    {QStringLiteral("declaredValueLineEdit"), QStringLiteral("12.50")},
    {QStringLiteral("quantityLineEdit"), QStringLiteral("37")},
};

// A widget the clerk types into, picks with or presses.
bool isField(const QWidget& widget)
{
    if (qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
        qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget)) {
        // The line edit inside a date or combo box is its field's own part.
        const QWidget* parent = widget.parentWidget();
        return !(qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent));
    }
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

std::string describe(const QWidget& widget)
{
    QString text = widget.objectName();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text += QStringLiteral(" \"") + label->text() + QLatin1Char('"');
    }
    return widget.metaObject()->className() + std::string(" ") + text.toStdString();
}

} // namespace

// The installation's support contact, which the DHL tile's badge names: the built-in one, or
// the long one `scripts/run` sets.
class FormFitTest : public SignedInNewLabelTest, public ::testing::WithParamInterface<std::string> {
protected:
    FormFitTest()
    {
        // The window's page is the only one, as in the program.
        model.reset();
        // The stand-in refuses a ship date well before its own clock: the page starts today.
        clock.set(std::chrono::system_clock::now());
        if (!GetParam().empty()) {
            config.supportContact = GetParam();
        }
    }

    // The clerk clicks into the field and types over what it holds.
    static void typeInto(SignedInWindow& window, const char* name, const QString& text)
    {
        auto* edit = window.page()->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_EQ(window.focused(), edit) << name;
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // Every field of the form, scrolled to, lies whole in the form's
    // viewport and is wide enough for what it shows; nothing else sticks out sideways, and the
    // form has no sideways scroll.
    static void expectFormFits(const NewLabelView& page)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        auto* form = page.findChild<QScrollArea*>(QStringLiteral("formScrollArea"));
        ASSERT_NE(form, nullptr);
        const QWidget* viewport = form->viewport();
        EXPECT_EQ(form->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(form->widget()->width(), viewport->width());
        int fields = 0;
        for (QWidget* widget : form->widget()->findChildren<QWidget*>()) {
            if (!widget->isVisible()) {
                continue;
            }
            SCOPED_TRACE(describe(*widget));
            if (!isField(*widget)) {
                const int left = widget->mapTo(viewport, QPoint(0, 0)).x();
                EXPECT_GE(left, 0);
                EXPECT_LE(left + widget->width(), viewport->width());
                continue;
            }
            ++fields;
            // Scrolled down to it where the form is taller than its window.
            const QRect inForm(widget->mapTo(form->widget(), QPoint(0, 0)), widget->size());
            form->verticalScrollBar()->setValue(std::max(0, inForm.y() + inForm.height() - viewport->height()));
            const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(viewport->rect().contains(shown))
                << shown.x() << "," << shown.y() << " " << shown.width() << "×" << shown.height() << " in "
                << viewport->width() << "×" << viewport->height();
            if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
                EXPECT_GE(edit->width(), placeholderWidth(*edit)) << edit->placeholderText().toStdString();
                if (const auto typical = typicalTexts.find(edit->objectName()); typical != typicalTexts.end()) {
                    EXPECT_GE(edit->width(), textFieldWidth(*edit, typical->second)) << typical->second.toStdString();
                }
            }
            else {
                // A button's or picker's words whole, a date whole, a tile's picture and badge.
                EXPECT_GE(widget->width(), widget->minimumSizeHint().width());
            }
        }
        EXPECT_GT(fields, 30);
        form->verticalScrollBar()->setValue(0);
    }
};

// The clerk at the smallest window, the address book open, types a recipient and validates it;
// then ships abroad by FedEx, the customs section shown with its longest contents.
TEST_P(FormFitTest, SmallestWindowWithTheAddressBook_EveryFieldInTheFormsWidth_NoSidewaysScroll)
{
    const QString badge = GetParam().empty() ? QString() : QStringLiteral("-long-badge");
    const auto colours = applicationColours();
    SignedInWindow window(*this, QSize(1100, 920));
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    NewLabelModel& form = page.model();
    auto* splitter = page.findChild<QSplitter*>(QStringLiteral("newLabelSplitter"));
    ASSERT_TRUE(form.showAddressSidebar());
    ASSERT_TRUE(splitter->widget(0)->isVisible());
    // The form column at its least, beside the address book and the rates.
    EXPECT_EQ(splitter->sizes()[1], 520);
    // The carrier tiles narrow to keep their one row; only a badge too long for that goes below.
    const auto tileTop = [&](const char* name) { return page.findChild<QWidget*>(QString::fromLatin1(name))->y(); };
    EXPECT_EQ(tileTop("fedexCarrierButton"), tileTop("uspsCarrierButton"));
    EXPECT_EQ(tileTop("dhlCarrierButton") == tileTop("uspsCarrierButton"), GetParam().empty());

    {
        SCOPED_TRACE("domestic, validated");
        typeInto(window, "nameLineEdit", QStringLiteral("Ann Lee"));
        typeInto(window, "companyLineEdit", QStringLiteral("Lee Numismatics"));
        typeInto(window, "street1LineEdit", QStringLiteral("12 Oak St"));
        typeInto(window, "cityLineEdit", QStringLiteral("San Francisco"));
        typeInto(window, "stateLineEdit", QStringLiteral("CA"));
        typeInto(window, "zipLineEdit", QStringLiteral("94117"));
        window.press("validatePushButton");
        ASSERT_TRUE(waitUntil([&] { return !form.busy() && !form.validationStatus().empty(); }));
        // The first packaging of the picker, taken with the keys, and the parcel weighed: the
        // longest size hint and a scale with a long name beside their fields.
        auto* mailpiece = page.findChild<QToolButton*>(QStringLiteral("mailpieceToolButton"));
        QTimer::singleShot(0, mailpiece, [mailpiece] {
            QTest::keyClick(mailpiece->menu(), Qt::Key_Down);
            QTest::keyClick(mailpiece->menu(), Qt::Key_Return);
        });
        QTest::mouseClick(mailpiece, Qt::LeftButton);
        ASSERT_EQ(form.sizeHint(), "in (from Bubble Mailer #0 - S-5147)");
        putOnScale(0, 40, "Stamps.com Stainless Steel 5 lb Digital Postal Scale");
        window.press("weighPushButton");
        ASSERT_TRUE(waitUntil([&] { return !form.busy() && !form.rates().empty(); }));
        ASSERT_TRUE(page.findChild<QLabel*>(QStringLiteral("validationStatusLabel"))->isVisible());
        expectFormFits(page);
        keepPicture(page, QStringLiteral("new-label-1100x920-domestic") + badge);
    }
    {
        SCOPED_TRACE("FedEx, international");
        window.press("fedexCarrierButton");
        ASSERT_EQ(form.carrier(), Carrier::Fedex);
        typeInto(window, "countryLineEdit", QStringLiteral("CA"));
        auto* customs = page.findChild<QWidget*>(QStringLiteral("customsGroupBox"));
        ASSERT_TRUE(waitUntil([&] { return customs->isVisible(); }));
        ASSERT_TRUE(page.findChild<QWidget*>(QStringLiteral("residentialCheckBox"))->isVisible());
        // The longest contents title, picked from the keyboard.
        auto* contents = page.findChild<QComboBox*>(QStringLiteral("contentsComboBox"));
        contents->setFocus(Qt::TabFocusReason);
        window.key(Qt::Key_End);
        ASSERT_EQ(form.customs().itemType, shipping::CustomsItemType::InvestmentGold);
        expectFormFits(page);
        keepPicture(page, QStringLiteral("new-label-1100x920-fedex-international") + badge);
    }
}

INSTANTIATE_TEST_SUITE_P(SupportContacts, FormFitTest,
                         ::testing::Values(std::string(), std::string("the developer running scripts/run")),
                         [](const ::testing::TestParamInfo<std::string>& contact) {
                             return contact.param.empty() ? std::string("BuiltIn") : std::string("Long");
                         });

} // namespace postwick::gui::newlabel
