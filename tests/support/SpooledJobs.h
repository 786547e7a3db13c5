#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace postwick::test {

// The folder where the test scheduler's capture backend leaves the jobs of one queue
// ("zebra", "office", "pause" or "spare"), from POSTWICK_TEST_CUPS_JOBS.
[[nodiscard]] std::filesystem::path spooledJobsFolder(const std::string& queueFolder);

// Waits (on file-system events, not by sleeping) until a job holding exactly these bytes
// has landed in the folder; gives its path, or nothing after the timeout. Tests running at
// the same time share the queues, so each prints bytes of its own.
[[nodiscard]] std::optional<std::filesystem::path>
waitForSpooledJob(const std::filesystem::path& folder, const std::string& bytes,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15));

// The finished jobs now in the folder.
[[nodiscard]] std::set<std::filesystem::path> spooledJobs(const std::filesystem::path& folder);

// Waits (as above) until a finished job that is not among `known` lands in the folder: for
// documents whose bytes the test cannot predict (a PDF a print engine made).
[[nodiscard]] std::optional<std::filesystem::path>
waitForNewSpooledJob(const std::filesystem::path& folder, const std::set<std::filesystem::path>& known,
                     std::chrono::milliseconds timeout = std::chrono::seconds(15));

} // namespace postwick::test
