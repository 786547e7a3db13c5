#pragma once

#include <string>

namespace postwick::portal {

// What a page script gave back, by the JavaScript value's own type. Nothing stands for
// undefined, null, a failed evaluation or no value at all; Other for lists and objects.
class ScriptValue final {
public:
    enum class Kind { Nothing, Boolean, Number, Text, Other };

    ScriptValue() = default;
    [[nodiscard]] static ScriptValue text(std::string value);
    [[nodiscard]] static ScriptValue boolean(bool value);
    [[nodiscard]] static ScriptValue number(double value);
    [[nodiscard]] static ScriptValue other();

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // A text value unchanged; anything else (a number, a Boolean, nothing) is "".
    [[nodiscard]] std::string asText() const;
    // A Boolean value; anything else (the text "true", the number 1, nothing) is false.
    [[nodiscard]] bool asBool() const;

private:
    Kind m_kind = Kind::Nothing;
    bool m_boolean = false;
    double m_number = 0;
    std::string m_text;
};

} // namespace postwick::portal
