#pragma once

#include <cstddef>
#include <vector>

#include "core/stores/ImportFailure.h"

namespace postwick::stores {

// What an Endicia mail-log import stored, and the lines the database refused.
struct EndiciaImportResult {
    std::size_t added = 0;
    std::vector<ImportFailure> failures;
};

} // namespace postwick::stores
