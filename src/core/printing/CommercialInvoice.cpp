/*
 * Renders the one-page invoice to PDF in memory. pdf() makes a cairo PDF surface whose output
 * appendToBuffer appends to a std::string, wraps its context in a Page, and drawInvoice places
 * every text box, rule and fill at fixed page coordinates. Page holds one Pango context and one
 * layout that every text and width call reuses, so it serves one caller at a time, and each call
 * resets the layout's font, width and text before use. Address blocks pass through addressLines,
 * then wrapped, which measures with the same Page. unique_ptr deleters own the cairo and Pango
 * objects, so every early return frees them.
 */
#include "core/printing/CommercialInvoice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "core/platform/DeploymentConfig.h"
#include "core/text/Case.h"
#include "core/text/Dates.h"
#include "core/text/Numbers.h"
#include "core/text/RegionNames.h"
#include "core/text/Trim.h"

namespace postwick::printing {
namespace {

// US Letter in PDF points: 8.5 × 11 inches at 72 points per inch.
constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
constexpr double wrapWidth = 122;       // address lines are refilled to this width
constexpr double addressBoxWidth = 125; // and drawn in boxes this wide
// Vertical advance per address or footer line; with 9 pt type this leaves 4 points between lines.
constexpr double addressLineStep = 13;
// drawInvoice draws at most this many letterhead lines; any further ones are left off the page.
constexpr std::size_t footerLineCount = 6;

// Each component runs from 0 to 1, the range cairo_set_source_rgb takes.
struct Colour {
    double red, green, blue;
};
constexpr Colour black{0, 0, 0};
constexpr Colour white{1, 1, 1};
constexpr Colour darkRed{0.6, 0, 0};
constexpr Colour letterheadGrey{0.55, 0.55, 0.55};
constexpr Colour ruleGrey{0.75, 0.75, 0.75};
constexpr Colour shadeGrey{0.95, 0.95, 0.95};

enum class Weight { Regular, Semibold };
enum class Align { Left, Centre };

// Binds a C release function into the deleter's type, so each unique_ptr below stays pointer-sized
// and calls the library's own free or unref when it goes out of scope, early returns included.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const noexcept { Free(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using ContextPtr = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontPtr = std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;
// g_object_unref takes an untyped pointer; this typed wrapper gives Deleter a function of the
// exact void(T*) form its template parameter needs.
template <typename T>
void unref(T* object)
{
    g_object_unref(object);
}
using LayoutPtr = std::unique_ptr<PangoLayout, Deleter<PangoLayout, unref<PangoLayout>>>;
using PangoContextPtr = std::unique_ptr<PangoContext, Deleter<PangoContext, unref<PangoContext>>>;

// cairo calls this with each chunk of PDF output, and closure is the std::string that pdf() passed
// in. No exception may leave a callback called from C code, so a failed append becomes
// CAIRO_STATUS_NO_MEMORY, which cairo keeps as the surface's error and pdf() checks at the end.
cairo_status_t appendToBuffer(void* closure, const unsigned char* data, unsigned int length)
{
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }
    catch (...) {
        return CAIRO_STATUS_NO_MEMORY;
    }
}

// Returns a new owned description on every call; Page::text builds one per drawn box and frees it
// when that box is done.
FontPtr font(double size, Weight weight)
{
    FontPtr description(pango_font_description_new());
    pango_font_description_set_family(description.get(), "Sans");
    pango_font_description_set_weight(description.get(),
                                      weight == Weight::Semibold ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL);
    // Absolute size: one point of type is one unit of the PDF page.
    pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
    return description;
}

// Text boxes, rules and fills in page points from the top-left corner.
class Page final {
public:
    // The Page does not own context, which must outlive it; it does own the Pango context, the
    // shared layout and the 9 pt face.
    explicit Page(cairo_t* context)
        : m_context(context)
        // The thread's own font map keeps the fonts loaded from one invoice to the next
        // (a fresh map costs some 100 ms per page).
        , m_pango(pango_font_map_create_context(pango_cairo_font_map_get_default()))
        , m_regular9(font(9, Weight::Regular))
    {
        // Ties the Pango context to the cairo context's transformation and target, so measured
        // widths agree with what is drawn on this surface.
        pango_cairo_update_context(context, m_pango.get());
        // Unhinted metrics: widths on the page are those the wrapping measured.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(m_pango.get(), options);
        cairo_font_options_destroy(options);
        // The single layout is made last, from the context that now carries the unhinted font
        // options; text() and addressTextWidth() both reconfigure it on every call.
        m_layout.reset(pango_layout_new(m_pango.get()));
    }

    // Draws the text into the box (x, y, width, size + 6): what does not fit on the box's
    // one line is cut off.
    void text(std::string_view content, double x, double y, double width, double size, Weight weight, Colour colour,
              Align align)
    {
        // Empty text draws nothing and leaves the layout untouched.
        if (content.empty()) {
            return;
        }
        PangoLayout* layout = m_layout.get();
        const FontPtr description = font(size, weight);
        pango_layout_set_font_description(layout, description.get());
        // Pango widths are in Pango units, PANGO_SCALE per point, so a 125-point box becomes 125 ×
        // PANGO_SCALE.
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, align == Align::Centre ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
        pango_layout_set_text(layout, content.data(), static_cast<int>(content.size()));
        // Only the first line of Pango's word-and-character wrap is kept. Its byte range in
        // content is copied out, trailing blanks are removed, and the layout is set again to that
        // one line, which fits the width.
        if (pango_layout_get_line_count(layout) > 1) {
            const PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
            std::string line(
                content.substr(static_cast<std::size_t>(first->start_index), static_cast<std::size_t>(first->length)));
            // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole line is erased.
            line.erase(line.find_last_not_of(' ') + 1);
            pango_layout_set_text(layout, line.data(), static_cast<int>(line.size()));
        }
        // save and restore keep this clip and source colour from reaching the next drawing call.
        cairo_save(m_context);
        // The clip box is six points taller than the type size: a 10 pt line at y is clipped to y
        // through y + 16.
        cairo_rectangle(m_context, x, y, width, size + 6);
        cairo_clip(m_context);
        cairo_set_source_rgb(m_context, colour.red, colour.green, colour.blue);
        cairo_move_to(m_context, x, y);
        pango_cairo_show_layout(m_context, layout);
        cairo_restore(m_context);
    }

    // The width of one line of text in the 9 pt regular face of the address blocks.
    [[nodiscard]] double addressTextWidth(std::string_view content)
    {
        PangoLayout* layout = m_layout.get();
        pango_layout_set_font_description(layout, m_regular9.get());
        // A width of -1 turns wrapping off, so the extent covers the whole string on one line,
        // even one wider than any box.
        pango_layout_set_width(layout, -1);
        pango_layout_set_text(layout, content.data(), static_cast<int>(content.size()));
        PangoRectangle logical{};
        pango_layout_get_extents(layout, nullptr, &logical);
        return static_cast<double>(logical.width) / PANGO_SCALE;
    }

    // Draws a half-point line in ruleGrey. It leaves the current source colour and line width
    // changed, and every later drawing call sets its own.
    void rule(double fromX, double toX, double y)
    {
        cairo_set_source_rgb(m_context, ruleGrey.red, ruleGrey.green, ruleGrey.blue);
        cairo_set_line_width(m_context, 0.5);
        cairo_move_to(m_context, fromX, y);
        cairo_line_to(m_context, toX, y);
        cairo_stroke(m_context);
    }

    void fill(double x, double y, double width, double height, Colour colour)
    {
        cairo_set_source_rgb(m_context, colour.red, colour.green, colour.blue);
        cairo_rectangle(m_context, x, y, width, height);
        cairo_fill(m_context);
    }

private:
    cairo_t* m_context;
    PangoContextPtr m_pango;
    LayoutPtr m_layout;
    FontPtr m_regular9;
};

// Splits on single blanks only, so runs of blanks give no empty words. For "a␣␣b" the first blank
// ends "a", the second leaves an empty piece that is skipped, and "b" runs to the end.
std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            result.emplace_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

// Refills a line that is too wide for its block greedily at blanks; a word wider than
// the block stays whole on a line of its own.
std::vector<std::string> wrapped(Page& page, const std::string& line)
{
    // A line that fits comes back exactly as given, blanks and all; only a line that does not fit
    // is rebuilt from its words, joined by single blanks.
    if (page.addressTextWidth(line) <= wrapWidth) {
        return {line};
    }
    std::vector<std::string> lines;
    std::string current;
    for (std::string& word : words(line)) {
        if (current.empty()) {
            current = std::move(word);
            continue;
        }
        // Each trial measures the whole candidate line, so a line of n words costs about n width
        // measurements.
        std::string candidate = current + " " + word;
        if (page.addressTextWidth(candidate) <= wrapWidth) {
            current = std::move(candidate);
        }
        else {
            // The finished line goes out and the word that did not fit starts the next one; a
            // single word wider than wrapWidth is pushed alone this way.
            lines.push_back(std::exchange(current, std::move(word)));
        }
    }
    // current is empty here only when words() found none, as for a too-wide line made only of
    // blanks, which then yields no lines at all.
    if (!current.empty()) {
        lines.push_back(std::move(current));
    }
    return lines;
}

std::string dollars(double value)
{
    return "$" + text::formatFixed(value, 2);
}

// Every coordinate is the top-left corner of a box, in points from the page's top-left, with y
// growing down the page. The red fill is drawn before the white "Invoice" so that the word sits on
// top of it.
void drawInvoice(Page& page, const CommercialInvoice::Data& data, const CommercialInvoice::Letterhead& letterhead)
{
    page.text(letterhead.title, 60, 70, 400, 26, Weight::Regular, letterheadGrey, Align::Left);
    page.fill(400, 44, 152, 62, darkRed);
    page.text("Invoice", 410, 58, 132, 30, Weight::Regular, white, Align::Centre);

    page.text("Invoice No.", 60, 175, 400, 11, Weight::Regular, black, Align::Left);
    page.text(data.invoiceNumber, 150, 175, 400, 11, Weight::Semibold, black, Align::Left);
    page.text("Customer ID:", 60, 225, 400, 11, Weight::Regular, black, Align::Left);

    page.text("Bill To:", 300, 165, 400, 11, Weight::Semibold, black, Align::Left);
    page.text("Ship To:", 430, 165, 400, 11, Weight::Semibold, black, Align::Left);
    double lineY = 182;
    // The same lines go into both columns, Bill To at x 300 and Ship To at x 430, each in a
    // 125-point box, which leaves 5 points between the boxes. Each wrapped part moves both columns
    // down 13 points together, so the blocks stay level: three lines land at y 182, 195 and 208.
    for (const std::string& line : CommercialInvoice::addressLines(data.recipient)) {
        for (const std::string& part : wrapped(page, line)) {
            page.text(part, 300, lineY, addressBoxWidth, 9, Weight::Regular, black, Align::Left);
            page.text(part, 430, lineY, addressBoxWidth, 9, Weight::Regular, black, Align::Left);
            lineY += addressLineStep;
        }
    }

    page.rule(60, 552, 300);
    page.rule(60, 552, 324);
    page.text("Date", 70, 305, 80, 10, Weight::Semibold, black, Align::Left);
    page.text("Ship Via", 320, 305, 100, 10, Weight::Semibold, black, Align::Left);
    page.text(text::formatDate(data.date, "M/d/yy", text::DateLocale::Current), 70, 330, 80, 10, Weight::Regular, black,
              Align::Left);
    page.text(data.shipVia, 320, 330, 150, 10, Weight::Regular, black, Align::Left);

    page.rule(60, 552, 380);
    page.rule(60, 552, 402);
    page.text("Quantity", 70, 385, 70, 10, Weight::Semibold, black, Align::Left);
    page.text("Description", 200, 385, 120, 10, Weight::Semibold, black, Align::Left);
    page.text("Total", 480, 385, 60, 10, Weight::Semibold, black, Align::Centre);
    page.text(data.quantity, 70, 410, 60, 10, Weight::Regular, black, Align::Left);
    page.text(data.itemDescription, 200, 410, 200, 10, Weight::Regular, black, Align::Left);
    page.text("HS Code " + data.hsCode, 200, 424, 200, 10, Weight::Regular, black, Align::Left);
    // The extra line sits under the HS code in 8 pt type, in a box 352 points wide that reaches
    // the right margin at 552. It pushes the closing rule down from 442 to 456.
    if (data.extraLine) {
        page.text(*data.extraLine, 200, 438, 352, 8, Weight::Regular, black, Align::Left);
    }
    // Formatted once; the same string fills the line total and three of the totals rows.
    const std::string amount = dollars(data.value);
    page.text(amount, 480, 410, 60, 10, Weight::Regular, black, Align::Centre);
    page.rule(60, 552, data.extraLine ? 456 : 442);

    // Only the amount varies: Shipping and Balance Due are always printed as $0.
    const std::pair<const char*, std::string> totals[] = {{"Subtotal:", amount},
                                                          {"Shipping:", "$0"},
                                                          {"Total Due:", amount},
                                                          {"Total Paid:", amount},
                                                          {"Balance Due:", "$0"}};
    // Five rows of 22 points start at y 470, so the last one ends at 580. Each row has a grey
    // label cell from x 30 to 160 and rules across to x 300, with the label centred in 40–150 and
    // the value centred in 175–285.
    double rowY = 470;
    for (const auto& [label, value] : totals) {
        page.fill(30, rowY, 130, 22, shadeGrey);
        page.rule(30, 300, rowY);
        page.rule(30, 300, rowY + 22);
        page.text(label, 40, rowY + 5, 110, 10, Weight::Regular, black, Align::Centre);
        page.text(value, 175, rowY + 5, 110, 10, Weight::Regular, black, Align::Centre);
        rowY += 22;
    }

    // Footer lines start at y 700 and step 13 points, so the sixth sits at 765 on a page 792
    // points tall.
    const std::size_t footerLines = std::min(letterhead.lines.size(), footerLineCount);
    for (std::size_t i = 0; i < footerLines; ++i) {
        page.text(letterhead.lines[i], 350, 700 + addressLineStep * static_cast<double>(i), 202, 9, Weight::Regular,
                  letterheadGrey, Align::Centre);
    }
}

} // namespace

CommercialInvoice::CommercialInvoice(Letterhead letterhead)
    : m_letterhead(std::move(letterhead))
{
}

// Delegates to the Letterhead constructor, copying the title and lines out of the configuration.
CommercialInvoice::CommercialInvoice(const platform::DeploymentConfig& config)
    : CommercialInvoice(Letterhead{config.invoiceLetterheadTitle, config.invoiceLetterheadLines})
{
}

// The code is upper-cased first, so "us" and "Us" also count as the US; when the lookup finds no
// name, the upper-cased code is returned.
std::string CommercialInvoice::countryName(std::string_view code)
{
    const std::string upperCode = text::upper(code);
    if (upperCode.empty() || upperCode == "US") {
        return {};
    }
    const auto name = text::currentLocaleRegionName(upperCode);
    return name ? text::upper(*name) : upperCode;
}

std::vector<std::string> CommercialInvoice::addressLines(const shipping::ShippoAddress& address)
{
    // Missing parts leave blanks only at the ends of the city line, which trimming removes: with
    // city, state and zip all empty, "  " becomes empty and is dropped below. An empty state
    // between the other two still leaves two blanks between city and zip.
    std::vector<std::string> lines{
        address.name,
        address.street1,
        address.street2,
        text::trimmed(address.city + " " + address.state + " " + address.zip, text::TrimSet::Whitespace),
        countryName(address.country),
        address.phone,
    };
    // With the empty lines dropped the blocks have no gaps, so the number of lines drawn varies
    // from one address to the next.
    std::erase_if(lines, [](const std::string& line) { return line.empty(); });
    return lines;
}

std::optional<std::string> CommercialInvoice::pdf(const Data& data) const
{
    // appendToBuffer fills this while cairo writes. It outlives the inner scope, so it can be
    // returned after the surface is gone.
    std::string buffer;
    {
        // On failure cairo returns an error surface rather than null, so the status check is the
        // test that matters.
        const SurfacePtr surface(cairo_pdf_surface_create_for_stream(appendToBuffer, &buffer, pageWidth, pageHeight));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            return std::nullopt;
        }
        const ContextPtr context(cairo_create(surface.get()));
        if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
            return std::nullopt;
        }
        {
            // The Page exists only for the drawing, so its Pango objects are released before the
            // page is emitted and the surface finished.
            Page page(context.get());
            drawInvoice(page, data, m_letterhead);
        }
        cairo_show_page(context.get());
        // Finishing writes the rest of the PDF through the callback; until then buffer may hold
        // only part of it.
        cairo_surface_finish(surface.get());
        // cairo keeps the first error of a context or surface, so these two checks also catch a
        // failure in any drawing call and a failed append in the callback.
        if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            return std::nullopt;
        }
    }
    return buffer;
}

} // namespace postwick::printing
