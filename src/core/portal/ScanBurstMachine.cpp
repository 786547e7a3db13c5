#include "core/portal/ScanBurstMachine.h"

#include <algorithm>
#include <vector>

#include <unicode/uchar.h>

#include "core/platform/Executor.h"
#include "core/portal/FocusedEditor.h"
#include "core/text/Characters.h"

namespace postwick::portal {
namespace {

// Letters, numbers, punctuation and symbols, every one of them; nothing else is collected.
bool isCollectable(const std::string& characters)
{
    if (characters.empty()) {
        return false;
    }
    constexpr auto printable = U_GC_L_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
    const std::u32string codePoints = text::toUtf32(characters);
    return std::all_of(codePoints.begin(), codePoints.end(),
                       [](char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & printable) != 0; });
}

bool hasLineEnd(const std::string& characters)
{
    return characters.find('\r') != std::string::npos || characters.find('\n') != std::string::npos;
}

} // namespace

ScanBurstMachine::ScanBurstMachine(std::string_view shortLinkHost, const platform::Clock& clock,
                                   platform::OneShotScheduler& scheduler, platform::Executor& mainQueue,
                                   FocusedEditor& editor)
    : m_link(shortLinkHost)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_mainQueue(mainQueue)
    , m_editor(editor)
{
}

ScanBurstMachine::~ScanBurstMachine()
{
    *m_alive = false;
    cancelTimer(m_finishTimer, m_finishGeneration);
    cancelTimer(m_quietTimer, m_quietGeneration);
}

ScanBurstMachine::Verdict ScanBurstMachine::handle(const ScanKey& key)
{
    const platform::TimePoint now = m_clock.now();
    const bool firstKey = !m_lastKey;
    const auto gap = firstKey ? platform::TimePoint::duration::max() : now - *m_lastKey;
    if (firstKey || gap > burstGap) {
        releaseHeldNow();
        m_buffer.clear();
        m_keyCount = 0;
        m_burstStart = now;
    }
    m_lastKey = now;
    const bool editorFocused = m_editor.present();
    const bool fast = !firstKey && gap < fastKey && m_keyCount > 0;

    if (key.finishing || hasLineEnd(key.characters)) {
        if (finishBurst()) {
            return Verdict::Swallow;
        }
        return !editorFocused && fast ? Verdict::Swallow : Verdict::Deliver;
    }
    if (key.shortcut || !isCollectable(key.characters)) {
        // Held keys go back first, so the editor sees everything in the order it was typed.
        releaseHeldNow();
        return Verdict::Deliver;
    }

    m_buffer += key.characters;
    ++m_keyCount;
    // Fewer bytes than the bound cannot be more characters than it.
    if (m_buffer.size() > bufferLimit) {
        const std::size_t characters = text::characterCount(m_buffer);
        if (characters > bufferLimit) {
            m_buffer = text::characterSuffixFrom(m_buffer, characters - bufferLimit);
        }
    }
    cancelTimer(m_finishTimer, m_finishGeneration);
    if (m_link.foundIn(m_buffer)) {
        m_finishTimer = startTimer(finishDelay, m_finishGeneration, [this] { (void)finishBurst(); });
    }

    if (!editorFocused) {
        return Verdict::Swallow;
    }
    if (!fast && !m_holding) {
        return Verdict::Deliver;
    }
    m_holding = true;
    cancelTimer(m_quietTimer, m_quietGeneration);
    m_quietTimer = startTimer(burstGap, m_quietGeneration, [this] { releaseHeldNow(); });
    return Verdict::Hold;
}

void ScanBurstMachine::releaseHeldNow()
{
    if (m_holding) {
        release();
    }
}

std::string ScanBurstMachine::noiseStatus(const std::string& burst)
{
    return "Scanner heard " + std::to_string(text::characterCount(burst)) + " characters — not an invoice QR.";
}

void ScanBurstMachine::stop()
{
    cancelTimer(m_finishTimer, m_finishGeneration);
    releaseHeldNow();
    m_buffer.clear();
}

bool ScanBurstMachine::finishBurst()
{
    cancelTimer(m_finishTimer, m_finishGeneration);
    const std::string burst = m_buffer;
    const bool fast = burstWasFast();
    m_buffer.clear();
    m_keyCount = 0;
    if (burst.empty()) {
        releaseHeldNow();
        return false;
    }
    if (m_link.foundIn(burst)) {
        if (m_holding) {
            discard();
        }
        scrubTypedText(burst);
        if (m_callbacks.onScan) {
            m_callbacks.onScan(burst);
        }
        return true;
    }
    releaseHeldNow();
    if (fast && text::characterCount(burst) >= noiseMinimum && m_callbacks.onNoise) {
        m_callbacks.onNoise(burst);
    }
    return false;
}

bool ScanBurstMachine::burstWasFast() const
{
    return m_lastKey && isFastBurst(m_keyCount, *m_lastKey - m_burstStart);
}

bool ScanBurstMachine::isFastBurst(std::int64_t keys, platform::TimePoint::duration span)
{
    return keys >= fastBurstKeys && span / std::max<std::int64_t>(keys, 1) < fastKey;
}

void ScanBurstMachine::scrubTypedText(const std::string& scanned)
{
    if (!m_editor.present()) {
        return;
    }
    const std::string typed = m_editor.text();
    // The whole scan reached the field (typed slowly): its last occurrence goes.
    if (const size_t at = typed.rfind(scanned); at != std::string::npos) {
        m_editor.remove(at, at + scanned.size());
        return;
    }
    // Usually only its first characters did: the longest end of the field that begins the scan.
    const std::vector<std::string> typedCharacters = text::characters(typed);
    const std::size_t limit = std::min(typedCharacters.size(), text::characterCount(scanned));
    for (std::size_t k = limit; k >= 1; --k) {
        std::string tail;
        for (std::size_t i = typedCharacters.size() - k; i < typedCharacters.size(); ++i) {
            tail += typedCharacters[i];
        }
        if (scanned.compare(0, tail.size(), tail) == 0) {
            m_editor.remove(typed.size() - tail.size(), typed.size());
            return;
        }
    }
}

void ScanBurstMachine::release()
{
    m_holding = false;
    cancelTimer(m_quietTimer, m_quietGeneration);
    if (m_callbacks.releaseHeld) {
        m_callbacks.releaseHeld();
    }
}

void ScanBurstMachine::discard()
{
    m_holding = false;
    cancelTimer(m_quietTimer, m_quietGeneration);
    if (m_callbacks.discardHeld) {
        m_callbacks.discardHeld();
    }
}

void ScanBurstMachine::cancelTimer(std::optional<platform::OneShotScheduler::Ticket>& ticket, std::uint64_t& generation)
{
    ++generation;
    if (ticket) {
        (void)m_scheduler.cancel(*ticket);
        ticket.reset();
    }
}

platform::OneShotScheduler::Ticket ScanBurstMachine::startTimer(std::chrono::milliseconds delay,
                                                                std::uint64_t& generation, std::function<void()> work)
{
    // A timer that already fired on the scheduler's thread may still reach the main queue
    // after it was replaced: the generation tells.
    const std::uint64_t mine = ++generation;
    std::weak_ptr<bool> alive = m_alive;
    platform::Executor* queue = &m_mainQueue;
    auto onMain = [this, alive, mine, &generation, work = std::move(work)] {
        const auto living = alive.lock();
        if (!living || !*living || generation != mine) {
            return;
        }
        work();
    };
    return m_scheduler.schedule(delay, [queue, onMain = std::move(onMain)] { queue->post(onMain); });
}

} // namespace postwick::portal
