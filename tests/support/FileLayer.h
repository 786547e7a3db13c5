#pragma once

// A layer over this process's file writes and syncs (write, pwrite, writev, fsync, fdatasync,
// interposed for the whole test program, SQLite's included) that fails or holds them for files
// in one folder while a test asks it to: a disk that fills from a chosen moment on where a test
// may not mount a small one, and a disk slow to sync. Idle, it only passes the calls on.
#include <filesystem>
#include <string>

namespace postwick::test {

class FileLayer final {
public:
    // Writes to files in `folder` (any depth) fail with ENOSPC until stopFailing().
    static void failWritesUnder(const std::filesystem::path& folder);
    static void stopFailing();

    // Syncs of files directly in `folder` whose names start with `nameStart` wait until
    // releaseSyncs(); how many wait now.
    static void holdSyncs(const std::filesystem::path& folder, const std::string& nameStart);
    static void releaseSyncs();
    [[nodiscard]] static int heldSyncs();
};

} // namespace postwick::test
