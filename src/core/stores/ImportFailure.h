#pragma once

#include <cstddef>
#include <string>

namespace postwick::stores {

// One item of an import that could not be stored; the rest of the import went on.
struct ImportFailure {
    std::size_t position = 0; // line number in the file, or 1-based place in the imported list
    std::string message;      // the database's own text, or why the store refused it
};

} // namespace postwick::stores
