#pragma once

#include <string_view>

namespace postwick::updates {

// The script that puts a staged installation in place once the program has quit.
// Arguments: the program's process id, the installation, the new installation, the staging folder.
// The move aside is checked and `mv -T` never moves a folder into another; when either move
// fails the old program is started with --update-failed, which reports it.
[[nodiscard]] std::string_view swapScript();

} // namespace postwick::updates
