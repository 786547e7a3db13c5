/*
 * Checks QuillonInvoice::suggestedCustomsType, which reads the words of all item titles joined
 * with a space and suggests a customs category, ignoring letter case. Gold wins over Silver
 * whatever the title order, a note or currency word gives Currency even inside longer words such
 * as Notebook, and Goldfinch counts as gold. Titles with no match, or no items at all, give
 * nothing.
 */
#include "core/portal/QuillonInvoice.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using postwick::portal::QuillonInvoice;
using postwick::shipping::CustomsItemType;

TEST(QuillonInvoiceTest, SuggestedCustomsType_FirstMatchOverAllTitles)
{
    struct Case {
        std::vector<std::string> titles;
        std::optional<CustomsItemType> type;
    };
    const std::vector<Case> cases{
        {{}, std::nullopt},
        {{""}, std::nullopt},
        {{"1oz Gold Eagle", "Silver Dime"}, CustomsItemType::Gold},
        {{"Silver Dime", "1oz GOLD Eagle"}, CustomsItemType::Gold},
        {{"$1 Federal Reserve Note"}, CustomsItemType::Currency},
        {{"Silver Certificate Note"}, CustomsItemType::Currency},
        {{"Hong Kong Banknote"}, CustomsItemType::Currency},
        {{"Foreign CURRENCY lot"}, CustomsItemType::Currency},
        {{"Notebook"}, CustomsItemType::Currency},
        {{"Goldfinch medal"}, CustomsItemType::Gold},
        {{"Morgan Silver Dollar"}, CustomsItemType::Silver},
        {{"Copper Cent"}, std::nullopt},
        // Titles are joined with a space, so words never run together across lots.
        {{"Gol", "d"}, std::nullopt},
    };
    for (const Case& c : cases) {
        QuillonInvoice invoice;
        for (const std::string& title : c.titles) {
            // Only the title matters here; the id, quantity and total are fixed placeholders.
            invoice.items.push_back({"", title, "1", "$1"});
        }
        EXPECT_EQ(invoice.suggestedCustomsType(), c.type) << (c.titles.empty() ? "(none)" : c.titles.front());
    }
}
