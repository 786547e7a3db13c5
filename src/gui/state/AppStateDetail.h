#pragma once

// What the workflows of the application state share across their source files.

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include <QString>

#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/Clock.h"
#include "core/stores/ErrorLog.h"
#include "gui/state/AppState.h"

namespace postwick::gui::state {

// A SCAN form the API had not finished when the client stopped asking: the next press reads
// it instead of requesting a second one for the same labels.
struct AppState::PendingManifest {
    std::string id;
    platform::TimePoint day; // start of the local day it was asked for
    bool testMode = false;
};

// Keychain writes of the saved sign-in run one at a time, in the order they were asked for,
// so that a Sign Out's deletion is never overtaken by the saving of the sign-in before it.
struct AppState::CredentialWrites {
    std::mutex mutex;
    std::atomic<std::uint64_t> requested{0};
};

namespace detail {

inline QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The description of a caught failure.
inline std::string describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    }
    catch (const std::exception& error) {
        return error.what();
    }
    catch (...) {
        return "Unknown error.";
    }
}

inline bool isCancellation(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    }
    catch (const CancelledError&) {
        return true;
    }
    catch (...) {
        return false;
    }
}

// Reports a caught failure to the error log under the context.
inline void record(stores::ErrorLog& log, const std::string& context, const std::exception_ptr& failure, bool popup)
{
    try {
        std::rethrow_exception(failure);
    }
    catch (const std::exception& error) {
        log.record(context, error, popup);
    }
    catch (...) {
        log.record(context, Error("Unknown error."), popup);
    }
}

} // namespace detail

} // namespace postwick::gui::state
