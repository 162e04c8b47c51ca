/*
 * Start and Restore set the two tick marks and turn running and ticking on. Stop and Pause freeze
 * the time by fixing Stopped, and Resume moves Started past the pause. The readers take Stopped
 * instead of now while the clock is frozen, and Tick compares the result with Shown.
 */
#include "game/game_clock.h"

namespace mosvik {

void GameClock::Start(std::uint32_t now) {
    Started = Stopped = now;
    Shown = 0;
    Running = true;
    Ticking = true;
}

void GameClock::Restore(std::uint32_t now, std::uint32_t seconds) {
    // Unsigned wrap-around keeps this right even when now is smaller: now 50000 and 30 seconds
    // give Started 20000.
    Started = now - seconds * 1000u;
    Stopped = now;
    Running = true;
    Ticking = true;
}

void GameClock::Stop(std::uint32_t now) {
    // A game stopped during a pause keeps the start of the pause as its stop.
    if (!Frozen()) Stopped = now;
    Running = false;
    Ticking = false;
}

void GameClock::Pause(std::uint32_t now) {
    if (Paused) return;
    if (Running) {
        Stopped = now;
        // The timer may not have shown the last second yet; from now on nothing will.
        if (Ticking) Shown = FrozenSeconds();
    }
    Paused = true;
}

void GameClock::Resume(std::uint32_t now) {
    if (!Paused) return;
    Paused = false;
    if (Running) Started += now - Stopped;
}

std::int32_t GameClock::FrozenSeconds() const {
    return std::int32_t(Stopped - Started) / 1000;
}

std::int32_t GameClock::RunningSeconds(std::uint32_t now) const {
    return std::int32_t(PlayedSeconds(now));
}

std::uint32_t GameClock::PlayedSeconds(std::uint32_t now) const {
    return ((Frozen() ? Stopped : now) - Started) / 1000u;
}

bool GameClock::Tick(std::uint32_t now) {
    if (!IsTicking()) return false;
    const std::int32_t seconds = RunningSeconds(now);
    if (seconds == Shown) return false;
    Shown = seconds;
    return true;
}

} // namespace mosvik
