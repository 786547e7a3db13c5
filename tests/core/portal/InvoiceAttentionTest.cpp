/*
 * Tests InvoiceAttention::of, which turns an invoice's address flag codes and notes into an alert
 * title and message, or gives no alert when the invoice has neither. Codes come first: each known
 * code with its explanation, unknown ones marked unrecognized. One review paragraph follows, then
 * the notes, with paragraphs separated by blank lines.
 */
#include "core/portal/InvoiceAttention.h"

#include <gtest/gtest.h>

namespace postwick::portal {
namespace {

// Builds an invoice with a fixed id and buyer, so only codes and notes vary between tests.
QuillonInvoice invoice(std::vector<std::string> codes, std::vector<QuillonInvoiceNote> notes)
{
    QuillonInvoice result;
    result.invoiceID = "12345";
    result.buyerName = "Ada";
    result.codes = std::move(codes);
    result.notes = std::move(notes);
    return result;
}

TEST(InvoiceAttention, CodesAndNotes_TitleAndParagraphsInOrder)
{
    const auto attention = InvoiceAttention::of(invoice({"2AC14", "ZZ9"}, {{"1", "Call first", "Jo", ""}}));
    ASSERT_TRUE(attention);
    EXPECT_EQ(attention->title, "Check Invoice 12345 Before Shipping");
    EXPECT_EQ(attention->message,
              "\u26A0\uFE0F 2AC14 — 2 Address Changes in 14 Days\n"
              "The customer's address has been changed twice within a two-week span.\n\n"
              "\u26A0\uFE0F ZZ9 — unrecognized address flag.\n\n"
              "Open this invoice in quillon and review the Address Change History (the flag appears next to the "
              "logged IP / username) before printing a label.\n\n"
              "\U0001F4DD Invoice note (Jo):\nCall first");
}

TEST(InvoiceAttention, NotesOnly_HasNotesTitleNoReviewParagraph)
{
    // A note's third and fourth fields form its heading: both are joined by a dash, either one
    // appears alone, or the heading is bare when both are empty.
    const auto attention = InvoiceAttention::of(
        invoice({}, {{"1", "Fragile", "Jo", "2026-06-01"}, {"2", "Second", "", "today"}, {"3", "Bare", "", ""}}));
    ASSERT_TRUE(attention);
    // Without codes, the title speaks of notes and the review paragraph is left out.
    EXPECT_EQ(attention->title, "Invoice 12345 Has Notes");
    EXPECT_EQ(attention->message, "\U0001F4DD Invoice note (Jo — 2026-06-01):\nFragile\n\n"
                                  "\U0001F4DD Invoice note (today):\nSecond\n\n"
                                  "\U0001F4DD Invoice note:\nBare");
}

TEST(InvoiceAttention, NeitherCodesNorNotes_NoAlert)
{
    EXPECT_FALSE(InvoiceAttention::of(invoice({}, {})));
}

} // namespace
} // namespace postwick::portal
