#pragma once

#include <string_view>

#include <unicode/utext.h>

namespace postwick::text {

// An ICU text view over UTF-8 bytes that the caller keeps alive; its native
// indexes are byte offsets into those bytes.
class Utf8Text final {
public:
    explicit Utf8Text(std::string_view bytes);
    ~Utf8Text();
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;

    [[nodiscard]] UText* get() noexcept { return m_text; }

private:
    UText* m_text = nullptr;
};

} // namespace postwick::text
