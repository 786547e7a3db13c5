/*
 * Builds the packaging pull-down and turns a picked row's code back into a selection. build lists
 * the USPS presets (for USPS only), then each of the carrier's sections of built-in pieces, then
 * the custom boxes, with separators between groups. It marks every row whose selection equals the
 * current one. face gives the closed menu's title and icon. decode reverses the "p:", "b:" and
 * "c:" prefixes that build writes, so the two must agree.
 */
#include "core/label/MailpieceMenu.h"

#include "core/shipping/BuiltinBoxes.h"
#include "core/text/Uuid.h"

namespace postwick::label {

using shipping::BuiltinMailpiece;
using shipping::MailpieceSelection;

namespace {

constexpr int faceIconSize = 20;
constexpr int rowIconSize = 48;
// Custom boxes, and choices that no longer resolve, share this generic icon.
constexpr std::string_view boxIcon = "popup_package";

// The carrier's envelope and paks keep their true proportions against the boxes.
int pieceIconSize(BuiltinMailpiece piece)
{
    // Only the four FedEx envelope and pak pieces are drawn smaller; every other piece uses the
    // full row size.
    switch (piece) {
    case BuiltinMailpiece::FedexEnvelope:
        return 28;
    case BuiltinMailpiece::FedexSmallPak:
        return 32;
    case BuiltinMailpiece::FedexLargePak:
        return 42;
    case BuiltinMailpiece::FedexPaddedPak:
        return 36;
    default:
        return rowIconSize;
    }
}

// A linear search by id. It returns null when no box has that id, and face then falls back to
// "Package".
const shipping::BoxProfile* findBox(const std::vector<shipping::BoxProfile>& boxes, const std::string& id)
{
    for (const shipping::BoxProfile& box : boxes) {
        if (box.id == id) {
            return &box;
        }
    }
    return nullptr;
}

PullDownMenu::Row separator()
{
    return {.separator = true};
}

} // namespace

PullDownMenu::Face MailpieceMenu::face(const MailpieceSelection& selection,
                                       const std::vector<shipping::BoxProfile>& boxes)
{
    // Resolution order is builtin piece, then preset id, then custom box id. A preset id unknown
    // to BuiltinBoxes goes straight to "Package" without trying the custom boxes.
    if (const auto piece = selection.builtinPiece()) {
        return {std::string(shipping::displayName(*piece)), std::string(shipping::iconResource(*piece)), faceIconSize};
    }
    if (const auto presetId = selection.presetId()) {
        if (const shipping::PresetBox* preset = shipping::BuiltinBoxes::find(*presetId)) {
            return {preset->name, preset->icon, faceIconSize};
        }
    }
    else if (const auto boxId = selection.customBoxId()) {
        if (const shipping::BoxProfile* box = findBox(boxes, *boxId)) {
            return {box->name, std::string(boxIcon), faceIconSize};
        }
    }
    return {"Package", std::string(boxIcon), faceIconSize};
}

PullDownMenu MailpieceMenu::build(const MailpieceSelection& selection, shipping::Carrier carrier,
                                  const std::vector<shipping::BoxProfile>& boxes)
{
    PullDownMenu menu;
    menu.face = face(selection, boxes);
    // The check mark comes from comparing each row's choice with the current selection, so the
    // current pick is marked wherever it appears.
    const auto row = [&](std::string title, std::string secondLine, std::string icon, int iconSize,
                         MailpieceSelection choice, std::string code) {
        menu.rows.push_back({.title = std::move(title),
                             .secondLine = std::move(secondLine),
                             .icon = std::move(icon),
                             .iconSize = iconSize,
                             .code = std::move(code),
                             .checked = choice == selection});
    };

    if (carrier == shipping::Carrier::Usps) {
        for (const shipping::PresetBox& preset : shipping::BuiltinBoxes::all()) {
            // The second line joins the preset's dimension texts, for example "12 × 10 × 8\"".
            row(preset.name, preset.length + " × " + preset.width + " × " + preset.height + "\"", preset.icon,
                rowIconSize, MailpieceSelection::preset(preset.id), "p:" + preset.id);
        }
        menu.rows.push_back(separator());
    }
    const auto& sections = shipping::mailpieceSectionsFor(carrier);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        for (BuiltinMailpiece piece : sections[i]) {
            row(std::string(shipping::displayName(piece)), std::string(shipping::subtitle(piece)),
                std::string(shipping::iconResource(piece)), pieceIconSize(piece), MailpieceSelection::builtin(piece),
                "b:" + std::string(shipping::rawValue(piece)));
        }
        // A separator follows every section except the last. The last one gets a separator too
        // when custom boxes follow, so the menu never ends on a separator.
        if (i + 1 < sections.size() || !boxes.empty()) {
            menu.rows.push_back(separator());
        }
    }
    for (const shipping::BoxProfile& box : boxes) {
        row(box.name, "Custom box — inside dims " + box.dimsDisplay(), std::string(boxIcon), rowIconSize,
            MailpieceSelection::custom(box.id), "c:" + box.id);
    }
    return menu;
}

std::optional<MailpieceSelection> MailpieceMenu::decode(std::string_view code)
{
    // Codes shorter than two characters get an empty rest and then match no prefix.
    const std::string_view rest = code.size() >= 2 ? code.substr(2) : std::string_view{};
    if (code.starts_with("p:")) {
        // The preset id is not checked against BuiltinBoxes here; face later shows an unknown one
        // as "Package".
        return MailpieceSelection::preset(std::string(rest));
    }
    if (code.starts_with("b:")) {
        if (const auto piece = shipping::builtinMailpieceFromRawValue(rest)) {
            return MailpieceSelection::builtin(*piece);
        }
    }
    else if (code.starts_with("c:")) {
        // A custom code must parse as a UUID; otherwise the code decodes to nothing.
        if (const auto id = text::parseUuid(rest)) {
            return MailpieceSelection::custom(*id);
        }
    }
    return std::nullopt;
}

} // namespace postwick::label
