/*
 * Builds the three kinds of packaging selection through named factories that fill each unused
 * field with a fixed value, so the defaulted equality and the hash see one form per selection.
 * Each accessor returns a value only when the selection's kind matches. The hash mixes the kind
 * with either the built-in piece's raw token or the stored text.
 */
#include "core/shipping/MailpieceSelection.h"

#include "core/shipping/HashCombine.h"
#include "core/text/Uuid.h"

namespace postwick::shipping {

MailpieceSelection MailpieceSelection::preset(std::string id)
{
    // The piece is unused for a preset, but the defaulted == compares every field, so it is fixed
    // here to keep equal ids equal.
    return MailpieceSelection(Kind::Preset, std::move(id), BuiltinMailpiece::Package);
}

MailpieceSelection MailpieceSelection::builtin(BuiltinMailpiece piece)
{
    return MailpieceSelection(Kind::Builtin, {}, piece);
}

MailpieceSelection MailpieceSelection::custom(std::string boxId)
{
    // Text that parseUuid rejects is stored unchanged, so such ids compare only by their exact
    // text.
    if (auto canonical = text::parseUuid(boxId)) {
        boxId = std::move(*canonical);
    }
    return MailpieceSelection(Kind::Custom, std::move(boxId), BuiltinMailpiece::Package);
}

std::optional<std::string> MailpieceSelection::presetId() const
{
    return m_kind == Kind::Preset ? std::optional(m_text) : std::nullopt;
}

std::optional<BuiltinMailpiece> MailpieceSelection::builtinPiece() const
{
    return m_kind == Kind::Builtin ? std::optional(m_piece) : std::nullopt;
}

std::optional<std::string> MailpieceSelection::customBoxId() const
{
    return m_kind == Kind::Custom ? std::optional(m_text) : std::nullopt;
}

} // namespace postwick::shipping

std::size_t std::hash<postwick::shipping::MailpieceSelection>::operator()(
    const postwick::shipping::MailpieceSelection& selection) const noexcept
{
    using Kind = postwick::shipping::MailpieceSelection::Kind;
    std::size_t seed = 0;
    postwick::shipping::hashCombine(seed, static_cast<std::size_t>(selection.m_kind));
    // A built-in selection hashes its piece's token and skips the text, which its factory leaves
    // empty. The other kinds hash the text and skip the piece, which is always Package for them.
    // This keeps the hash in step with ==, since equal selections share kind, text and piece.
    if (selection.m_kind == Kind::Builtin) {
        postwick::shipping::hashCombine(seed, std::hash<std::string_view>{}(rawValue(selection.m_piece)));
    }
    else {
        postwick::shipping::hashCombine(seed, std::hash<std::string>{}(selection.m_text));
    }
    return seed;
}
