/*
 * Checks AddressFilter::matching against a table of queries over two contacts, where each query
 * must return exactly the listed row indices. The table pins which fields are searched: name,
 * company, and a summary that takes in street, city, state and ZIP. It also pins which fields are
 * left out: phone, e-mail, label, second street line and country.
 */
#include "core/contacts/AddressFilter.h"

#include <gtest/gtest.h>

namespace postwick::contacts {
namespace {

using stores::PostalContact;

TEST(AddressFilterTest, Query_SearchesNameCompanyAndSummaryOnly)
{
    // Row 0 fills every field with text that no other field repeats, so a hit on a query such as
    // "example.de" could only come from that one field.
    const std::vector<PostalContact> all{
        {.name = "Jürgen Müller",
         .company = "Münzhaus",
         .street1 = "5 Elm St",
         .street2 = "Apt 9",
         .city = "Springfield",
         .state = "IL",
         .zip = "62704",
         .country = "Germany",
         .label = "home",
         .phone = "555-0101",
         .email = "jm@example.de"},
        {.name = "Ann Lee", .company = "", .street1 = "1 Oak Ave", .city = "Boston", .state = "MA", .zip = "02109"},
    };
    const AddressFilter filter(all);
    const struct {
        const char* query;
        std::vector<std::size_t> rows;
    } cases[] = {
        {"", {0, 1}},         {"  \t ", {0, 1}},        {"  ann ", {1}},  {"MÜLLER", {0}}, // name, any letter case
        {"münzHAUS", {0}},                                                                 // company
        {"springfield", {0}}, {"il 627", {0}},                            // state and ZIP in the summary
        {"elm st", {0}},      {"boston ma 02109", {1}}, {"555-0101", {}}, // phone
        {"example.de", {}},                                               // e-mail
        {"home", {}},                                                     // label
        {"apt 9", {}},                                                    // second street line
        {"germany", {}},                                                  // country
        {"nobody", {}},
    };
    for (const auto& row : cases) {
        // The query is printed on failure so the failing row can be told apart.
        EXPECT_EQ(filter.matching(row.query), row.rows) << '"' << row.query << '"';
    }
}

} // namespace
} // namespace postwick::contacts
