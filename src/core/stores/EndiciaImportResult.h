#pragma once

#include "core/stores/ImportFailure.h"

#include <cstddef>
#include <vector>

namespace postwick::stores {

// What an Endicia mail-log import stored, and the lines the database refused.
struct EndiciaImportResult {
    std::size_t added = 0;
    std::vector<ImportFailure> failures;
};

} // namespace postwick::stores
