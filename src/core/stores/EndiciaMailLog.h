#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/stores/ShipmentRecord.h"

namespace postwick::stores {

// Endicia's tab-separated mail-log layout: one shipment per line, 17 fields, no quoting.
class EndiciaMailLog final {
public:
    // The 17 column names joined by TAB, without a line break.
    [[nodiscard]] static std::string header();
    // A record as one line (without a line break); TABs and line breaks inside values
    // become spaces so that every value stays in its column.
    [[nodiscard]] static std::string line(const ShipmentRecord& record);
    // A record read from one line, to be stored as a new row. Nothing for the header line
    // and for lines of fewer than 12 fields. Unreadable dates take `importTime`.
    [[nodiscard]] static std::optional<ShipmentRecord> parseLine(std::string_view line,
                                                                 std::chrono::system_clock::time_point importTime);
};

} // namespace postwick::stores
