#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/shipping/BuiltinMailpiece.h"

namespace postwick::shipping {

// The packaging chosen for one parcel: a preset box (by its row id), one of the carriers' own
// pieces, or a custom box (by its UUID). It holds no copy of the box, so it may resolve to nothing.
class MailpieceSelection final {
public:
    enum class Kind { Preset, Builtin, Custom };

    [[nodiscard]] static MailpieceSelection preset(std::string id);
    [[nodiscard]] static MailpieceSelection builtin(BuiltinMailpiece piece);
    // A UUID text in either case; kept in canonical upper-case form so that equal UUIDs compare equal.
    [[nodiscard]] static MailpieceSelection custom(std::string boxId);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] std::optional<std::string> presetId() const;
    [[nodiscard]] std::optional<BuiltinMailpiece> builtinPiece() const;
    [[nodiscard]] std::optional<std::string> customBoxId() const;

    friend bool operator==(const MailpieceSelection& a, const MailpieceSelection& b) = default;

private:
    MailpieceSelection(Kind kind, std::string text, BuiltinMailpiece piece)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_piece(piece)
    {
    }

    Kind m_kind;
    std::string m_text;       // the preset's id or the custom box's UUID; empty for a built-in piece
    BuiltinMailpiece m_piece; // Package unless Builtin

    friend struct std::hash<MailpieceSelection>;
};

} // namespace postwick::shipping

template <>
struct std::hash<postwick::shipping::MailpieceSelection> {
    std::size_t operator()(const postwick::shipping::MailpieceSelection& selection) const noexcept;
};
