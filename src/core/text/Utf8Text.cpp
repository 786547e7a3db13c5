#include "core/text/Utf8Text.h"

#include "core/text/IcuSupport.h"

namespace postwick::text {

Utf8Text::Utf8Text(std::string_view bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU rejects a null pointer even for an empty text.
    const char* data = bytes.empty() ? "" : bytes.data();
    m_text = utext_openUTF8(nullptr, data, static_cast<int64_t>(bytes.size()), &status);
    checkIcu(status, "Opening text");
}

Utf8Text::~Utf8Text()
{
    utext_close(m_text);
}

} // namespace postwick::text
