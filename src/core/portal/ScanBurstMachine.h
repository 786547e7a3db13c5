#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/Clock.h"
#include "core/platform/OneShotScheduler.h"
#include "core/portal/InvoiceShortLink.h"
#include "core/portal/ScanEcho.h"
#include "core/portal/ScanKey.h"
#include "core/portal/TextEditor.h"

namespace postwick::platform {
class Executor;
}

namespace postwick::portal {

class FocusedEditor;

// The keyboard-wedge scanner's burst rules: collects the printable keys of a burst, swallows
// fast keys, recognises a burst holding the invoice short link, takes the characters its keys
// typed back out of every editor they reached, wherever they ended up, and reports it; a fast
// burst without the link is noise. Keys typed fast by hand into an editor are held rather than
// lost and given back when the burst proves to be no scan. Main thread only; its timers hop to
// the main queue.
class ScanBurstMachine final {
public:
    enum class Verdict {
        Deliver, // the key goes on as usual
        Swallow, // the key is dropped
        Hold,    // kept back; releaseHeld gives it to its editor later, discardHeld drops it
    };

    struct Callbacks {
        std::function<void(const std::string&)> onScan;
        std::function<void(const std::string&)> onNoise;
        std::function<void()> releaseHeld; // give the held keys back, in order
        std::function<void()> discardHeld;
    };

    static constexpr std::chrono::milliseconds burstGap{500};
    static constexpr std::chrono::milliseconds fastKey{50};
    static constexpr std::chrono::milliseconds finishDelay{250};
    static constexpr std::size_t bufferLimit = 300;
    static constexpr std::int64_t fastBurstKeys = 8;
    static constexpr std::size_t noiseMinimum = 10;

    ScanBurstMachine(std::string_view shortLinkHost, const platform::Clock& clock,
                     platform::OneShotScheduler& scheduler, platform::Executor& mainQueue, FocusedEditor& focus);
    ~ScanBurstMachine();
    ScanBurstMachine(const ScanBurstMachine&) = delete;
    ScanBurstMachine& operator=(const ScanBurstMachine&) = delete;

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // Weighs one key press.
    [[nodiscard]] Verdict handle(const ScanKey& key);
    // Gives the held keys to their editor now: something is about to act on what the editor
    // shows (a click, a focus change, a shortcut). The burst goes on, so a scan is still one,
    // and what it gave that editor is taken back out of it should the burst prove a scan.
    void releaseHeldNow();
    // Withdraws the timers, gives held keys back and empties the buffer.
    void stop();

    // The scan status for noise: its length only, since a stray burst may be anything typed.
    [[nodiscard]] static std::string noiseStatus(const std::string& burst);

    // Whether `keys` collected keys over `span` (first key to last) came as fast as a scanner types.
    [[nodiscard]] static bool isFastBurst(std::int64_t keys, platform::TimePoint::duration span);

    // The current burst's collected text.
    [[nodiscard]] const std::string& buffer() const noexcept { return m_buffer; }

private:
    // A collected key held back for its editor, `offset` bytes into the burst.
    struct HeldKey {
        std::shared_ptr<TextEditor> editor;
        std::string characters;
        std::size_t offset;
    };

    bool finishBurst();
    [[nodiscard]] bool burstWasFast() const;
    void release();
    void discard();
    void cancelTimer(std::optional<platform::OneShotScheduler::Ticket>& ticket, std::uint64_t& generation);
    // Runs `work` on the main queue after `delay`, unless the timer was replaced or withdrawn.
    platform::OneShotScheduler::Ticket startTimer(std::chrono::milliseconds delay, std::uint64_t& generation,
                                                  std::function<void()> work);

    InvoiceShortLink m_link;
    const platform::Clock& m_clock;
    platform::OneShotScheduler& m_scheduler;
    platform::Executor& m_mainQueue;
    FocusedEditor& m_focus;
    Callbacks m_callbacks;

    std::string m_buffer;
    // Bytes collected since the burst began, finished buffers too: each key's place in it.
    std::size_t m_burstBytes = 0;
    std::vector<HeldKey> m_held;
    ScanEcho m_echo;
    std::optional<platform::TimePoint> m_lastKey;
    platform::TimePoint m_burstStart{};
    std::int64_t m_keyCount = 0;
    std::optional<platform::OneShotScheduler::Ticket> m_finishTimer;
    std::optional<platform::OneShotScheduler::Ticket> m_quietTimer;
    std::uint64_t m_finishGeneration = 0;
    std::uint64_t m_quietGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace postwick::portal
