#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace postwick::updates {

// What a staging folder holds once an update is ready to be put in place.
struct StagedUpdate {
    std::filesystem::path script; // swap.sh
    std::filesystem::path app;    // the new installation
};

// What the staging steps after the download work on.
struct StageRequest {
    std::filesystem::path stage;        // the staging folder, holding zip
    std::filesystem::path zip;          // the downloaded archive
    std::string signature;              // its signature's bytes as downloaded
    std::string publicKey;              // the configured key, base64
    std::string version;                // the version the feed offered
    std::filesystem::path installation; // the running installation (its site configuration is carried over)
};

// The staging folder ".pwupdate-<uuid>" beside the installation, so that the swap is two
// renames on one file system.
class UpdateStaging final {
public:
    static constexpr std::string_view prefix = ".pwupdate-";
    static constexpr int notSigned = 12;

    // Removes leftover staging folders beside the installation and creates a new one (0700).
    // Throws SystemError.
    [[nodiscard]] static std::filesystem::path create(const std::filesystem::path& installation);
    // Checks the signature before anything is unpacked, unpacks, finds the app, checks its
    // VERSION, carries the site configuration over and writes swap.sh (0700). Throws
    // PostwickError (10 no app or a refused entry, 12 not signed, 13 another version) or SystemError.
    [[nodiscard]] static StagedUpdate stage(const StageRequest& request);
    // Removes a staging folder and everything in it; errors are ignored.
    static void remove(const std::filesystem::path& stage) noexcept;
};

} // namespace postwick::updates
