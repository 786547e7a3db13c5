/*
 * Drives the address edit sheet through its widgets, found by object name: a fresh or existing
 * contact goes in, fields are set or typed, and the Save, Cancel and Escape paths are checked
 * against the save callback and the dialog's finished signal. Each sheet's callback appends to
 * `saved`, so an empty `saved` means no save happened.
 */
#include "gui/addressbook/AddressEditSheet.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace postwick::gui::addressbook {
namespace {

class AddressEditSheetTest : public ::testing::Test {
protected:
    // Builds and shows a sheet over `contact`; its callback appends each contact it is given to
    // `saved` and returns an empty optional every time.
    std::unique_ptr<AddressEditSheet> open(stores::PostalContact contact)
    {
        auto sheet = std::make_unique<AddressEditSheet>(std::move(contact), [this](const stores::PostalContact& c) {
            saved.push_back(c);
            return std::optional<QString>();
        });
        sheet->show();
        return sheet;
    }
    static QLineEdit* field(const AddressEditSheet& sheet, const char* name)
    {
        return sheet.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static QString title(const AddressEditSheet& sheet)
    {
        return sheet.findChild<QLabel*>(QStringLiteral("titleLabel"))->text();
    }
    static QPushButton* saveButton(const AddressEditSheet& sheet)
    {
        return sheet.findChild<QPushButton*>(QStringLiteral("saveButton"));
    }

    std::vector<stores::PostalContact> saved;
};

TEST_F(AddressEditSheetTest, FreshEntry_TitleAndSaveFollowNameAndStreet)
{
    stores::PostalContact fresh;
    fresh.country = "US";
    const auto sheet = open(fresh);
    EXPECT_EQ(title(*sheet), "New Address");
    EXPECT_FALSE(saveButton(*sheet)->isEnabled());

    // Rows run in order on one sheet, and each sets all three fields, so no row depends on the one
    // before. Save needs a name or a street, even one of spaces, and a company alone is not
    // enough; the title reads Edit Address only while the name is not empty.
    const struct {
        const char* name;
        const char* company;
        const char* street;
        bool savable;
        const char* title;
    } cases[] = {
        {"", "Acme", "", false, "New Address"}, // a company alone
        {"J", "", "", true, "Edit Address"},    {"", "", "1 Oak St", true, "New Address"},
        {"  ", "", "", true, "Edit Address"}, // blanks count
        {"", "", " ", true, "New Address"},
    };
    for (const auto& row : cases) {
        field(*sheet, "nameLineEdit")->setText(QString::fromUtf8(row.name));
        field(*sheet, "companyLineEdit")->setText(QString::fromUtf8(row.company));
        field(*sheet, "streetLineEdit")->setText(QString::fromUtf8(row.street));
        EXPECT_EQ(saveButton(*sheet)->isEnabled(), row.savable) << row.name << "|" << row.street;
        EXPECT_EQ(title(*sheet), row.title) << row.name;
    }
}

TEST_F(AddressEditSheetTest, Save_HandsOverTheCopyAsTypedWithTheSameId_ReturnDoesNothing)
{
    stores::PostalContact existing;
    existing.name = "Ann Lee";
    existing.street1 = "1 Oak St";
    const auto sheet = open(existing);
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    field(*sheet, "nameLineEdit")->setText(QString());
    EXPECT_EQ(title(*sheet), "New Address");
    // Return in a field, typed after the name was cleared, neither saves nor closes the sheet.
    QTest::keyClicks(field(*sheet, "phoneLineEdit"), QStringLiteral(" 555 "));
    QTest::keyClick(field(*sheet, "phoneLineEdit"), Qt::Key_Return);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(finished.count(), 0);

    // The street alone keeps Save enabled; the handed-over copy keeps the id, the emptied name and
    // the phone with its spaces, and the sheet finishes once.
    QTest::mouseClick(saveButton(*sheet), Qt::LeftButton);
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0].id, existing.id);
    EXPECT_EQ(saved[0].name, "");
    EXPECT_EQ(saved[0].phone, " 555 ");
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(AddressEditSheetTest, CancelAndEscape_CloseWithoutSaving)
{
    // Each pass opens a new sheet and changes the city before closing it, once by the Cancel
    // button and once by Escape; neither pass may reach the save callback.
    for (const bool escape : {false, true}) {
        stores::PostalContact contact;
        contact.name = "Ann";
        const auto sheet = open(contact);
        QSignalSpy finished(sheet.get(), &QDialog::finished);
        field(*sheet, "cityLineEdit")->setText(QStringLiteral("Boston"));
        if (escape) {
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
        }
        else {
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        }
        EXPECT_EQ(finished.count(), 1);
    }
    EXPECT_TRUE(saved.empty());
}

} // namespace
} // namespace postwick::gui::addressbook
