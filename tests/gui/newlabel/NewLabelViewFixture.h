#pragma once

// The New Label page over a real screen model: the application state of the shell tests with
// its stores in a temporary folder and the carrier-API stand-in. The page is shown at
// 1600 × 1000 and driven through its widgets.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/NewLabelView.h"
#include "gui/shell/AppDelegate.h"
#include "support/gui/AppStateFixture.h"

namespace postwick::gui::newlabel {

class NewLabelViewFixture : public state::testing::AppStateFixture {
protected:
    // The colours the page is built in: the toolkit's, or the application's dark ones.
    enum class Colours { Toolkit, Application };

    explicit NewLabelViewFixture(Colours colours = Colours::Toolkit)
        : m_palette(QApplication::palette())
    {
        if (colours == Colours::Application) {
            QApplication::setPalette(shell::AppDelegate::darkPalette());
        }
        keys.set(state::testing::TestToken, "Desk test");
        // The stand-in refuses a ship date well before its own clock: the screen starts today.
        clock.set(std::chrono::system_clock::now());
        view = std::make_unique<NewLabelView>(*state);
        view->resize(1600, 1000);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Focus moves, and with it the date range's refresh, only in the active window.
        QApplication::setActiveWindow(view.get());
    }
    ~NewLabelViewFixture() override
    {
        view.reset();
        QApplication::setPalette(m_palette);
    }

    template <typename T = QWidget>
    [[nodiscard]] T* find(const char* name) const
    {
        T* widget = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    [[nodiscard]] NewLabelModel& model() const { return view->model(); }
    [[nodiscard]] QString text(const char* name) const { return find<QLabel>(name)->text(); }

    // Types into a field as a person would, replacing what it held.
    void type(const char* name, const QString& typed)
    {
        auto* edit = find<QLineEdit>(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
    }
    void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }

    void typeRecipient(const QString& country = {})
    {
        type("nameLineEdit", QStringLiteral("Ann Lee"));
        type("street1LineEdit", QStringLiteral("12 Oak St"));
        type("cityLineEdit", QStringLiteral("San Francisco"));
        type("stateLineEdit", QStringLiteral("CA"));
        type("zipLineEdit", QStringLiteral("94117"));
        type("countryLineEdit", country);
    }
    void typeParcel()
    {
        type("weightLbLineEdit", QStringLiteral("2"));
        type("dimLengthLineEdit", QStringLiteral("10"));
        type("dimWidthLineEdit", QStringLiteral("6"));
        type("dimHeightLineEdit", QStringLiteral("4"));
    }
    // A complete domestic form, rated through the panel's button.
    void rateDomestic()
    {
        typeRecipient();
        typeParcel();
        click("rateRequestPushButton");
        ASSERT_TRUE(waitUntil([&] { return !model().busy() && !model().rates().empty(); }));
    }

    // Opens the picker's menu, lets `act` work in it while it is open, then closes it.
    static void withOpenMenu(QToolButton* button, const std::function<void(QMenu&)>& act)
    {
        bool ran = false;
        QTimer::singleShot(0, button, [&] {
            QMenu* menu = button->menu();
            ran = menu->isVisible();
            act(*menu);
            if (menu->isVisible()) {
                menu->close();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(ran) << "the menu did not open";
    }

    void gate(const std::string& path)
    {
        carrierControl("POST", "/__control/gate", {{"method", "POST"}, {"path", path}});
    }
    void release() { carrierControl("POST", "/__control/release", nlohmann::json::object()); }

    std::unique_ptr<NewLabelView> view;

private:
    QPalette m_palette;
};

} // namespace postwick::gui::newlabel
