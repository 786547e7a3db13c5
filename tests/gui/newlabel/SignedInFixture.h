#pragma once

// The New Label model's fixture with the main window's content on top, signed in through the
// portal stand-in as a clerk signs in.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSize>
#include <QTableView>
#include <QTest>

#include "NewLabelFixture.h"
#include "core/stores/ShipmentRecord.h"
#include "gui/common/ElidedLabel.h"
#include "gui/common/Updater.h"
#include "gui/mailinglog/MailingLogModel.h"
#include "gui/mailinglog/MailingLogView.h"
#include "gui/newlabel/NewLabelView.h"
#include "gui/shell/AppDelegate.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/QuitCoordinator.h"
#include "gui/shell/RootView.h"
#include "gui/shell/SingleWindows.h"
#include "gui/state/LabelRecovery.h"

namespace postwick::gui::newlabel {

namespace fixture {

inline ShippoAddress abroad()
{
    return {"Marie Roy", "", "1 Rue Peel", "", "Montreal", "QC", "H3A 1T1", "CA", "+1 514 555 0100", ""};
}

} // namespace fixture

class SignedInNewLabelTest : public NewLabelModelTest {
protected:
    explicit SignedInNewLabelTest(printing::SpoolerTimeLimits limits = {},
                                  const std::optional<std::filesystem::path>& dataHome = std::nullopt,
                                  state::testing::PdfPrinting pdfPrinting = state::testing::PdfPrinting::Scripted)
        : NewLabelModelTest(limits, dataHome, pdfPrinting)
    {
    }

    // The application's own colours until the guard goes, as a clerk sees the pictures.
    [[nodiscard]] static auto applicationColours()
    {
        const QPalette toolkit = QApplication::palette();
        QApplication::setPalette(shell::AppDelegate::darkPalette());
        return qScopeGuard([toolkit] { QApplication::setPalette(toolkit); });
    }

    // A picture of the window the page is in, for a person to look at.
    static void keepPicture(const NewLabelView& page, const QString& name)
    {
        // The layout takes a changed banner's lines on a later turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QDir folder(QStringLiteral(POSTWICK_SCREENSHOT_DIR));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        EXPECT_TRUE(page.window()->grab().save(folder.filePath(name + QStringLiteral(".png"))));
    }

    // The desk's notices as the page shows them, one text per line; none while they are hidden.
    [[nodiscard]] static std::vector<std::string> shownNotices(const QWidget& page)
    {
        QCoreApplication::processEvents();
        std::vector<std::string> texts;
        const auto* list = page.findChild<QWidget*>(QStringLiteral("deskNoticesWidget"));
        if (list == nullptr || list->isHidden()) {
            return texts;
        }
        for (const QLabel* label : list->findChildren<QLabel*>(QStringLiteral("deskNoticeLabel"))) {
            texts.push_back(label->text().toStdString());
        }
        return texts;
    }

    // The main window's content as a clerk sees it, signed in through the portal stand-in.
    class SignedInWindow {
    public:
        explicit SignedInWindow(SignedInNewLabelTest& test)
            : m_test(test)
            , m_ownRoot(std::make_unique<shell::RootView>(*m_test.state, m_updater, shell::RootView::OpenWindow{}))
            , m_root(m_ownRoot.get())
        {
            m_root->resize(1600, 1000);
            m_root->show();
            signIn();
        }

        // The application's own main window, menu bar and all, at that size and active, as the
        // clerk has it.
        SignedInWindow(SignedInNewLabelTest& test, QSize size)
            : m_test(test)
            , m_quit(std::make_unique<shell::QuitCoordinator>(m_test.state->labelPurchases()))
            , m_windows(std::make_unique<shell::SingleWindows>(*m_test.state))
            , m_main(std::make_unique<shell::MainWindow>(*m_test.state, m_updater, *m_windows, *m_quit))
            , m_root(&m_main->rootView())
        {
            m_main->resize(size);
            m_main->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
            QApplication::setActiveWindow(m_main.get());
            signIn();
        }

        // The New Label page of the session now open.
        [[nodiscard]] NewLabelView* page() const { return m_page; }
        [[nodiscard]] QWidget& window() const { return *m_root->window(); }
        // The widget a key goes to.
        [[nodiscard]] QWidget* focused() const { return m_root->window()->focusWidget(); }

        // The clerk presses a key: it goes where the focus is.
        void key(Qt::Key key)
        {
            QWidget* target = focused();
            QTest::keyClick(target != nullptr ? target : &window(), key);
        }

        void press(const char* name)
        {
            ASSERT_NE(m_page, nullptr);
            auto* button = m_page->findChild<QAbstractButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        }

        // The clerk signs out with the header's button and the next one signs in; the
        // model the old page handed over.
        [[nodiscard]] QPointer<NewLabelModel> signOutAndIn()
        {
            QPointer<NewLabelModel> handedOver = signOut();
            signIn();
            return handedOver;
        }

        // The clerk signs out with the header's button and nobody signs in; the model the old
        // page handed over.
        [[nodiscard]] QPointer<NewLabelModel> signOut()
        {
            const QPointer<NewLabelView> gone(m_page);
            QPointer<NewLabelModel> handedOver(&m_page->model());
            auto* button = m_root->content()->findChild<QAbstractButton*>(QStringLiteral("signOutHeaderButton"));
            EXPECT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_TRUE(m_test.waitUntil([&] { return gone.isNull(); }));
            m_page = nullptr;
            return handedOver;
        }

    private:
        class NoUpdates final : public Updater {
        public:
            void checkOnLaunch() override {}
            void checkNow() override {}
            [[nodiscard]] bool hasAvailable() const override { return false; }
            void dismissAvailable() override {}
            [[nodiscard]] QWidget* createPrompt(QWidget* parent) override { return new QWidget(parent); }
        };

        void signIn()
        {
            // The last session's page is gone: a failed sign-in leaves none to reach.
            m_page = nullptr;
            EXPECT_TRUE(m_test.signInAndWait(state::testing::User, state::testing::Password, false));
            // A sign-in that ended elsewhere fails here with its reason, not after a page wait.
            ASSERT_EQ(m_test.state->flow(), state::AppFlow::Main)
                << m_test.state->loginError().value_or(QString()).toStdString();
            EXPECT_TRUE(m_test.waitUntil([&] {
                m_page = m_root->content() != nullptr ? m_root->content()->findChild<NewLabelView*>() : nullptr;
                // On screen, as a clerk finds it: a page hears it is shown only then.
                return m_page != nullptr && m_page->isVisible();
            })) << m_test.state->loginError().value_or(QStringLiteral("signed in")).toStdString();
        }

        SignedInNewLabelTest& m_test;
        NoUpdates m_updater;
        std::unique_ptr<shell::RootView> m_ownRoot;
        std::unique_ptr<shell::QuitCoordinator> m_quit;
        std::unique_ptr<shell::SingleWindows> m_windows;
        std::unique_ptr<shell::MainWindow> m_main;
        shell::RootView* m_root;
        NewLabelView* m_page = nullptr;
    };

    // The main window's My Mailing Log tab, opened with its header button, as the clerk uses it:
    // a click on a row, then on one of its buttons; the status line tells when the action is done.
    class MailingLogTab {
    public:
        MailingLogTab(SignedInNewLabelTest& test, NewLabelView& page)
            : m_test(test)
            , m_page(page)
        {
            auto* tab = m_page.window()->findChild<QAbstractButton*>(QStringLiteral("mailingLogTabHeaderButton"));
            EXPECT_NE(tab, nullptr);
            if (tab == nullptr) {
                return;
            }
            QTest::mouseClick(tab, Qt::LeftButton);
            EXPECT_TRUE(m_test.waitUntil([&] {
                m_view = m_page.window()->findChild<mailinglog::MailingLogView*>();
                return m_view != nullptr && m_view->isVisible();
            }));
            if (m_view != nullptr) {
                m_table = m_view->findChild<QTableView*>(QStringLiteral("recordsTableView"));
                m_status = m_view->findChild<ElidedLabel*>(QStringLiteral("actionStatusLabel"));
            }
            EXPECT_TRUE(m_table != nullptr && m_status != nullptr);
        }

        [[nodiscard]] bool ready() const { return m_table != nullptr && m_status != nullptr; }
        [[nodiscard]] bool lists(std::size_t rows) const
        {
            return m_test.waitUntil([&] { return m_table->model()->rowCount() == static_cast<int>(rows); });
        }

        // The clerk clicks the row in the table.
        void select(const stores::ShipmentRecord& row)
        {
            const auto& listed = m_view->model().records();
            const auto at = std::find_if(listed.begin(), listed.end(), [&](const auto& r) { return r.id == row.id; });
            ASSERT_NE(at, listed.end());
            const QModelIndex index = m_table->model()->index(static_cast<int>(at - listed.begin()), 0);
            QTest::mouseClick(m_table->viewport(), Qt::LeftButton, {}, m_table->visualRect(index).center());
            ASSERT_EQ(m_view->model().selection(), std::optional<qint64>(row.id));
        }

        [[nodiscard]] QAbstractButton* button(const char* name) const
        {
            return m_view->findChild<QAbstractButton*>(QString::fromLatin1(name));
        }

        // The clerk presses an enabled button.
        void press(const char* name)
        {
            QAbstractButton* pressed = button(name);
            ASSERT_TRUE(pressed != nullptr && pressed->isEnabled()) << name;
            QTest::mouseClick(pressed, Qt::LeftButton);
        }

        [[nodiscard]] bool waitForStatus(const QString& done) const
        {
            return m_test.waitUntil([&] { return m_status->fullText().startsWith(done); });
        }
        [[nodiscard]] std::string status() const { return m_status->fullText().toStdString(); }

        // The row, then the button; done once the status line says so.
        void act(const stores::ShipmentRecord& row, const char* name, const QString& done)
        {
            select(row);
            press(name);
            ASSERT_TRUE(waitForStatus(done)) << status();
        }

        // Back to New Label with its header button.
        void leave()
        {
            QTest::mouseClick(m_page.window()->findChild<QAbstractButton*>(QStringLiteral("newLabelTabHeaderButton")),
                              Qt::LeftButton);
            ASSERT_TRUE(m_test.waitUntil([&] { return m_page.isVisible(); }));
        }

    private:
        SignedInNewLabelTest& m_test;
        NewLabelView& m_page;
        mailinglog::MailingLogView* m_view = nullptr;
        QTableView* m_table = nullptr;
        ElidedLabel* m_status = nullptr;
    };

    // A look-up of what the journal holds, as the timer starts one, run to its end.
    void lookUpNow()
    {
        QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
        (void)state->labelRecovery().lookUp();
        ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
    }

    // An international parcel for the carrier, reading material declared at 12.50, ready to rate.
    void fillAbroad(NewLabelModel& form, Carrier carrier)
    {
        form.switchCarrier(carrier);
        state->setDraftTo(abroad());
        form.setWeightLb("1");
        form.setDimLength("10");
        form.setDimWidth("6");
        form.setDimHeight("4");
        shipping::CustomsInfo customs = form.customs();
        customs.itemType = shipping::CustomsItemType::ReadingMaterial;
        customs.quantity = "37";
        customs.value = "12.50";
        form.setCustoms(customs);
    }

    // The clerk puts the parcel on the scale, weighs it and validates: the rates come, the
    // cheapest selected.
    void weighAndValidate(SignedInWindow& window)
    {
        ASSERT_NE(window.page(), nullptr);
        NewLabelModel& form = window.page()->model();
        putOnScale(0, 40);
        window.press("weighPushButton");
        ASSERT_TRUE(waitUntil([&] { return !form.busy() && form.formComplete(); }));
        window.press("validatePushButton");
        ASSERT_TRUE(waitUntil([&] { return !form.busy() && form.selectedRateID().has_value(); }))
            << (form.banner() ? form.banner()->text : "");
    }

    // The clerk scans the invoice, weighs the parcel and validates: the rates come, the cheapest
    // selected.
    void scanAndRate(SignedInWindow& window, const std::string& invoice)
    {
        ASSERT_NE(window.page(), nullptr);
        NewLabelModel& form = window.page()->model();
        form.setShipDate(std::chrono::system_clock::now());
        state->handleInvoiceScan(QStringLiteral("https://") + QString::fromStdString(config.invoiceShortLinkHost) +
                                 QStringLiteral("/i") + QString::fromStdString(invoice));
        ASSERT_TRUE(waitUntil([&] { return !state->scanBusy() && form.reference() == invoice; }))
            << state->scanStatus().toStdString();
        form.setDimLength("10");
        form.setDimWidth("6");
        form.setDimHeight("4");
        weighAndValidate(window);
    }
};

} // namespace postwick::gui::newlabel
