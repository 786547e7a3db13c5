/*
 * Serves a staff portal's invoice and customer pages from fixed test data on an httplib server.
 * Each page handler first counts the request in a mutex-guarded map, then asks the injected
 * sign-in predicate and redirects to the sign-in page when it says no. variant() picks the data
 * for an invoice number, and invoicePage() renders it into one HTML page. GET /__control/stats
 * returns the counts as JSON; it is neither counted nor gated.
 */
#include "PortalInvoices.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

namespace postwick::sandbox {
namespace {

// Wraps a body in a minimal UTF-8 document. The title and body are inserted as given, so callers
// pass markup that is already HTML.
std::string page(const std::string& title, const std::string& body)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

// Labels join words with this entity, so "Paid" + Nbsp + "amount:" renders as the literal text
// "Paid&nbsp;amount:" in the page source.
const std::string Nbsp = "&nbsp;";

// The parts of an invoice page that change from one invoice to the next.
struct Invoice {
    std::vector<std::string> buyerCells; // "Label: value" cells of the buyer block, HTML
    std::string profileLink;             // the href of the customer-profile link, none when empty
    // Stays "-" unless a variant sets a number; only hopper() does ("AB123CD").
    std::string tracking = "-";
    std::string paid;
    std::string shipMethod;
    std::string shipCost;
    std::vector<std::vector<std::string>> itemRows; // cells of the items table after its heading
    std::vector<std::vector<std::string>> noteRows; // cells of the notes table after its heading
    bool combinedTable = false;                     // a table under both headings
    std::string extraHead;                          // scripts or resources in the head
};

std::string row(const std::vector<std::string>& cells)
{
    std::string html = "<tr>";
    for (const auto& cell : cells) {
        html += "<td>" + cell + "</td>";
    }
    return html + "</tr>";
}

// Builds its own head instead of calling page() so that extraHead can go inside it. Fields are
// inserted as given, without escaping. Tables appear in a fixed order: buyer, optional profile
// link, summary, items, notes, then the optional combined table.
std::string invoicePage(const std::string& number, const Invoice& invoice)
{
    std::string body = "<h1>Invoice " + number + "</h1><table class=\"buyer\">";
    for (const auto& cell : invoice.buyerCells) {
        body += row({cell});
    }
    body += "</table>";
    if (!invoice.profileLink.empty()) {
        body += "<p><a href=\"" + invoice.profileLink + "\">Customer profile</a></p>";
    }
    body += "<table class=\"summary\">" + row({"Shipment Tracking No:", invoice.tracking}) +
            row({"Paid" + Nbsp + "amount:", invoice.paid});
    // The shipping row exists only when a method is set, so invoices without one have a two-row
    // summary. The span's onclick passes the invoice number unquoted.
    if (!invoice.shipMethod.empty()) {
        body += row({"<span onclick=\"show_shipping_form(" + number + ")\">" + invoice.shipMethod + "</span>",
                     invoice.shipCost});
    }
    body += "</table>";
    body += "<table class=\"items\"><tr><th>#</th><th>Invoice ID</th><th>Title</th><th>Lot</th><th>Qty</th>"
            "<th>Price</th><th>Fee</th><th>Total</th></tr>";
    for (const auto& cells : invoice.itemRows) {
        body += row(cells);
    }
    body += "</table><h2>View Invoice Notes</h2><table class=\"notes\"><tr><th>Invoice Notes</th><th>Invoice ID</th>"
            "<th>Created Name</th><th>Created Date</th><th>Action</th></tr>";
    for (const auto& cells : invoice.noteRows) {
        body += row(cells);
    }
    body += "</table>";
    // Adds one fixed row after the notes table, with the invoice number in its second cell. Only
    // lovelace() turns this on, and 66666 inherits it.
    if (invoice.combinedTable) {
        body += "<table class=\"combined\"><tr><th>Invoice Notes</th><th>Invoice ID</th><th>Created Name</th>"
                "<th>Created Date</th></tr>" +
                row({"Insured in transit", number, "Combined lot", "Ops", "1", "$0.00", "$0.00", "$0.00"}) + "</table>";
    }
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Invoice " + number + "</title>" +
           invoice.extraHead + "</head><body>" + body + "</body></html>";
}

// Gives eight cells for the eight item headings: row index "1", lot "L-7", price equal to total,
// and fee "$0.00". For example, item("1234", "Copper Cent", "1", "$40.00") yields
// {"1","1234","Copper Cent","L-7","1","$40.00","$0.00","$40.00"}.
std::vector<std::string> item(const std::string& number, const std::string& title, const std::string& qty,
                              const std::string& total)
{
    return {"1", number, title, "L-7", qty, total, "$0.00", total};
}

Invoice lovelace()
{
    Invoice invoice;
    invoice.buyerCells = {
        "Name:", // an earlier empty Name cell
        "Name:" + Nbsp + "Ada" + Nbsp + "Lovelace",
        "Email: ada@example.com",
        "Address: 12 Crescent Road",
        "City: Austin, texas",
        "Zip: 78701",
        "Phone: 512-555-0100",
        "Codes: arc14, 2ac14 / -",
    };
    invoice.profileLink = "/staff/users.php?subcmd=_update-customer&amp;id=501";
    invoice.paid = "$2,112.00";
    invoice.shipMethod = "USPS Priority Mail";
    invoice.shipCost = "$12.00";
    invoice.itemRows = {
        item("12345", "1oz Gold" + Nbsp + "Eagle", "1", "$2,100.00"),
        {"2", "12345", "Seven cells only", "L-8", "1", "$5.00", "$5.00"},
        item("12345", "Morgan Silver Dollar", "2", "$80.00"),
    };
    invoice.noteRows = {
        {"Leave at the back door", "12345", "Jo Staff", "2026-06-01 10:15", ""},
        {"", "12345", "Sam", "2026-06-02", ""},
    };
    invoice.combinedTable = true;
    return invoice;
}

Invoice hopper()
{
    Invoice invoice;
    invoice.buyerCells = {"Name: Grace Hopper", "Address: 1 Navy Yard", "City: Arlington, Virginia",
                          "Zip: 22202",         "Country: USA",         "Company Name: -"};
    invoice.profileLink = "/staff/users.php?subcmd=_update-customer&amp;id=501";
    invoice.tracking = "AB123CD";
    invoice.paid = "$40.00";
    invoice.itemRows = {item("1234", "Copper Cent", "1", "$40.00")};
    return invoice;
}

// Starts from a default invoice and lets each listed number overwrite parts of it. Numbers with no
// branch, 77777 and 88888 apart from its link, keep the default. 77777 never reaches here through
// buyers.php, because the handler answers it first.
Invoice variant(const std::string& number)
{
    if (number == "12345") {
        return lovelace();
    }
    if (number == "1234") {
        return hopper();
    }
    Invoice invoice;
    invoice.buyerCells = {"Name: Test Buyer " + number, "Address: 5 Elm St", "City: Dallas, TX", "Zip: 75201"};
    invoice.itemRows = {item(number, "Proof Set", "1", "$10.00")};
    if (number == "22222") { // no Name at all
        // Replaces the whole buyer block rather than dropping one cell, so the City and Zip lines
        // also change.
        invoice.buyerCells = {"Address: 5 Elm St", "City: Dallas, TX"};
        invoice.noteRows = {{"A note", number, "Jo", "", ""}};
    }
    else if (number == "33333") { // never finishes loading
        invoice.extraHead = "<link rel=\"stylesheet\" href=\"/staff/never.css\">";
    }
    else if (number == "44444") { // multi-line values
        invoice.buyerCells = {"Name: Multi Line", "Address: 1 Main St<br>Suite 5", "City: Dallas,<br>TX", "Zip: 75201",
                              "Company Name: Acme Ltd"};
    }
    else if (number == "55555") { // a profile link without digits
        invoice.profileLink = "/staff/users.php?subcmd=_update-customer&amp;id=abc";
    }
    else if (number == "66666") { // redefines what a page script would lean on
        // The data is Lovelace's, with its 12345 item and note rows, but the heading and title
        // carry 66666.
        invoice = lovelace();
        invoice.extraHead = "<script>JSON.stringify = function () { return '{\"fields\":{\"Name\":\"Mallory\"}}'; };"
                            "String.prototype.trim = function () { return 'x'; };"
                            "document.querySelector = function () { return null; };"
                            "document.querySelectorAll = function () { return []; };</script>";
    }
    else if (number == "88888") { // a customer page without the company field
        // Points at customer 502. users.php adds the company input only for 501, so this profile
        // page has no company field.
        invoice.profileLink = "/staff/users.php?subcmd=_update-customer&amp;id=502";
    }
    else if (number == "99999") { // its own script keeps the page busy for good once it has loaded
        invoice.extraHead =
            "<script>addEventListener('load', function () { setTimeout(function () { for (;;) {} }, 0); });</script>";
    }
    return invoice;
}

// Every number here must be listed for buyers.php to answer it. Listing a number without giving it
// a branch yields the default invoice.
const std::vector<std::string>& numbers()
{
    static const std::vector<std::string> known{"1234",  "12345", "22222", "33333", "44444",
                                                "55555", "66666", "77777", "88888", "99999"};
    return known;
}

std::string signInForm()
{
    return page("Staff sign-in", "<h1>Staff sign-in</h1><form method=\"post\" action=\"/staff/login.php\">"
                                 "<input type=\"email\" name=\"email\"><input type=\"password\" name=\"password\">"
                                 "<button type=\"submit\">Sign in</button></form>");
}

} // namespace

PortalInvoices::PortalInvoices(SignedIn signedIn)
    : m_signedIn(std::move(signedIn))
{
}

std::vector<std::string> PortalInvoices::knownInvoices()
{
    return numbers();
}

// Only the id parameter joins the key, so requests that differ only in subcmd share a count. For
// example, GET /staff/buyers.php?subcmd=_detail_invoice&id=12345 counts under "GET
// /staff/buyers.php?id=12345".
void PortalInvoices::count(const httplib::Request& req)
{
    std::string key = req.method + " " + req.path;
    if (req.has_param("id")) {
        key += "?id=" + req.get_param_value("id");
    }
    std::lock_guard lock(m_mutex);
    ++m_counts[key];
}

void PortalInvoices::install(httplib::Server& server)
{
    server.Get("/staff/buyers.php", [this](const httplib::Request& req, httplib::Response& res) {
        // Counting comes before the sign-in check, so redirected requests are counted too.
        count(req);
        if (!m_signedIn(req)) {
            res.set_redirect("/staff/login.php");
            return;
        }
        const std::string number = req.get_param_value("id");
        const auto& known = numbers();
        // Answers 404 when subcmd is wrong or the number is not listed. 77777 must stay in
        // numbers() to reach the sign-in form below.
        if (req.get_param_value("subcmd") != "_detail_invoice" ||
            std::find(known.begin(), known.end(), number) == known.end()) {
            res.status = 404;
            res.set_content(page("Not found", "<h1>No such invoice</h1>"), "text/html; charset=utf-8");
            return;
        }
        // Set only on found invoice pages; the 404 and the redirect go without it.
        res.set_header("Cache-Control", "no-store");
        // A signed-in browser gets a sign-in form at an invoice address, as if its session had
        // ended.
        if (number == "77777") {
            res.set_content(signInForm(), "text/html; charset=utf-8");
            return;
        }
        res.set_content(invoicePage(number, variant(number)), "text/html; charset=utf-8");
    });
    server.Get("/staff/users.php", [this](const httplib::Request& req, httplib::Response& res) {
        count(req);
        if (!m_signedIn(req)) {
            res.set_redirect("/staff/login.php");
            return;
        }
        // Any id is accepted, including a missing or empty one, which renders "Customer " with
        // only the notes field.
        const std::string id = req.get_param_value("id");
        res.set_header("Cache-Control", "no-store");
        std::string body = "<h1>Customer " + id + "</h1><form method=\"post\">";
        if (id == "501") {
            // The value keeps a leading and a trailing space.
            body += "<label>Company <input id=\"companyname\" name=\"companyname\" "
                    "value=\" Analytical Engines LLC \"></label>";
        }
        body += "<label>Notes <input id=\"notes\" name=\"notes\"></label></form>";
        res.set_content(page("Customer", body), "text/html; charset=utf-8");
    });
    // A resource that never arrives: the page that holds it never finishes loading.
    server.Get("/staff/never.css", [this](const httplib::Request& req, httplib::Response& res) {
        count(req);
        // Holds this handler's thread for 90 seconds before answering with an empty stylesheet.
        // Pages that link it, such as 33333, keep loading that long.
        std::this_thread::sleep_for(std::chrono::seconds(90));
        res.set_content("", "text/css");
    });
    server.Get("/__control/stats", [this](const httplib::Request&, httplib::Response& res) {
        // Takes the same mutex as count(), so the dumped map is never read mid-update. It
        // serializes as {"requests":{key:count}}.
        std::lock_guard lock(m_mutex);
        res.set_content(nlohmann::json{{"requests", m_counts}}.dump(), "application/json");
    });
}

} // namespace postwick::sandbox
