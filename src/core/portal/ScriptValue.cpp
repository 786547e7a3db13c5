/*
 * Builds ScriptValue objects through named factories, each setting the kind and the one matching
 * field while the others keep their defaults. The readers give the stored value only when the kind
 * matches, so a Number never reads as text or as true.
 */
#include "core/portal/ScriptValue.h"

namespace postwick::portal {

ScriptValue ScriptValue::text(std::string value)
{
    ScriptValue result;
    result.m_kind = Kind::Text;
    result.m_text = std::move(value);
    return result;
}

ScriptValue ScriptValue::boolean(bool value)
{
    ScriptValue result;
    result.m_kind = Kind::Boolean;
    result.m_boolean = value;
    return result;
}

ScriptValue ScriptValue::number(double value)
{
    ScriptValue result;
    result.m_kind = Kind::Number;
    result.m_number = value;
    return result;
}

ScriptValue ScriptValue::other()
{
    ScriptValue result;
    result.m_kind = Kind::Other;
    return result;
}

std::string ScriptValue::asText() const
{
    return m_kind == Kind::Text ? m_text : std::string();
}

bool ScriptValue::asBool() const
{
    // A Boolean false and every non-Boolean kind both give false here; only kind() tells them
    // apart.
    return m_kind == Kind::Boolean && m_boolean;
}

} // namespace postwick::portal
