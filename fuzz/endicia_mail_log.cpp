// An Endicia mail log being imported, line by line, and each row written out again.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/stores/EndiciaMailLog.h"

using postwick::stores::EndiciaMailLog;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::chrono::system_clock::time_point importTime{std::chrono::seconds(1'700'000'000)};
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        if (const auto record = EndiciaMailLog::parseLine(input.substr(start, end - start), importTime)) {
            // Exported, every value keeps to its column: one line of 17 fields.
            const std::string exported = EndiciaMailLog::line(*record);
            if (std::count(exported.begin(), exported.end(), '\t') != 16 ||
                exported.find_first_of("\r\n") != std::string::npos) {
                std::abort();
            }
            // And what was exported imports again.
            if (!EndiciaMailLog::parseLine(exported, importTime)) {
                std::abort();
            }
        }
        start = end + 1;
    }
    return 0;
}
