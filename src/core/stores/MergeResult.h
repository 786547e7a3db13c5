#pragma once

#include <cstddef>
#include <vector>

#include "core/stores/ImportFailure.h"

namespace postwick::stores {

// What a bulk address import did: stored contacts, duplicates left out, and contacts the
// store or the database refused (neither stored nor counted as imported).
struct MergeResult {
    std::size_t imported = 0;
    std::size_t skipped = 0;
    std::vector<ImportFailure> failures;
};

} // namespace postwick::stores
