/*
 * Checks the customs item types and the declaration record. For each type it checks its place in
 * allCustomsItemTypes, its raw text both ways, its declaration description, tariff number and
 * optional invoice line. It then checks the defaults of a fresh CustomsInfo and that its equality
 * is canonical.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/shipping/CustomsInfo.h"
#include "core/shipping/CustomsItemType.h"

using namespace postwick::shipping;

TEST(CustomsTest, ItemTypes_DescriptionsTariffNumbersAndExtraLine)
{
    using enum CustomsItemType;
    struct Row {
        CustomsItemType type;
        std::string_view raw;
        std::string_view description;
        std::string_view tariff;
    };
    // Rows follow the order of allCustomsItemTypes, so indexing both by i also checks that order.
    // Gold and InvestmentGold share a tariff number and differ only in the invoice line.
    const Row rows[] = {
        {Gold, "gold", "Numismatic Study Item", "71189000"},
        {Silver, "silver", "Numismatic Study Item", "71181000"},
        {Currency, "currency", "Numismatic Study Item", "49070030"},
        {ReadingMaterial, "readingMaterial", "Reading Material", "4901.10.0040"},
        {InvestmentGold, "investmentGold", "Numismatic Study Item", "71189000"},
    };
    // Comparing sizes first keeps the index loop from reading past the end of either list.
    ASSERT_EQ(allCustomsItemTypes().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(allCustomsItemTypes()[i], row.type);
        EXPECT_EQ(rawValue(row.type), row.raw);
        EXPECT_EQ(customsItemTypeFromRawValue(row.raw), row.type);
        EXPECT_EQ(declarationDescription(row.type), row.description);
        EXPECT_EQ(tariffNumber(row.type), row.tariff);
        EXPECT_EQ(invoiceExtraLine(row.type).has_value(), row.type == InvestmentGold);
    }
    EXPECT_EQ(invoiceExtraLine(InvestmentGold),
              "Investment Gold Coin. ex-legal tender. 0% Duty, 0% VAT (VAT Notice 702/21A)");
    // Raw values must match exactly; neither case nor spelling is folded.
    EXPECT_EQ(customsItemTypeFromRawValue("Gold"), std::nullopt);
    EXPECT_EQ(customsItemTypeFromRawValue("investment_gold"), std::nullopt);
}

TEST(CustomsTest, CustomsInfo_NewDeclarationAndCanonicalEquality)
{
    const CustomsInfo fresh;
    EXPECT_EQ(fresh.itemType, CustomsItemType::Silver);
    EXPECT_EQ(fresh.quantity, "1");
    EXPECT_EQ(fresh.value, "25");
    EXPECT_EQ(fresh.signer, "");

    // The signer differs only in Unicode form: precomposed é against e plus a combining acute.
    // Equality still holds, while a different item type breaks it.
    const CustomsInfo composed{
        .itemType = CustomsItemType::Gold, .quantity = "2", .value = "100", .signer = "Ren\u00E9"};
    CustomsInfo decomposed = composed;
    decomposed.signer = "Rene\u0301";
    EXPECT_EQ(composed, decomposed);
    CustomsInfo otherType = composed;
    otherType.itemType = CustomsItemType::InvestmentGold;
    EXPECT_NE(composed, otherType);
}
