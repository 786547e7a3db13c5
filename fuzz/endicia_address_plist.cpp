// An Endicia address file (XML or binary property list) being imported into the address
// book, each entry then normalised as the merge does.
#include <cstddef>
#include <cstdint>

#include "core/Error.h"
#include "core/stores/LocalAddressStore.h"
#include "support/ScratchFolder.h"

using postwick::stores::LocalAddressStore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const postwick::fuzz::ScratchFolder folder;
    folder.clear();
    const auto file = folder.write("Addresses.plist", {reinterpret_cast<const char*>(data), size});
    try {
        for (auto& contact : LocalAddressStore::importEndicia(file)) {
            (void)LocalAddressStore::normalized(std::move(contact));
        }
    }
    catch (const postwick::Error&) {
        // Refused with a message for the user.
    }
    return 0;
}
