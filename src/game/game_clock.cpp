#include "game/game_clock.h"

namespace mosvik {

void GameClock::Start(std::uint32_t now) {
    Started = Stopped = now;
    Shown = 0;
    Ticking = true;
}

void GameClock::Restore(std::uint32_t now, std::uint32_t seconds) {
    Started = now - seconds * 1000u;
    Stopped = now;
    Ticking = true;
}

void GameClock::Stop(std::uint32_t now) {
    Ticking = false;
    Stopped = now;
}

void GameClock::Pause(std::uint32_t now) {
    Ticking = false;
    Stopped = now;
}

void GameClock::Resume(std::uint32_t now) {
    Ticking = true;
    Started += now - Stopped;
}

std::int32_t GameClock::FrozenSeconds() const {
    return std::int32_t(Stopped - Started) / 1000;
}

std::int32_t GameClock::RunningSeconds(std::uint32_t now) const {
    return std::int32_t((now - Started) / 1000u);
}

bool GameClock::Tick(std::uint32_t now) {
    if (!Ticking) return false;
    const std::int32_t seconds = RunningSeconds(now);
    if (seconds == Shown) return false;
    Shown = seconds;
    return true;
}

} // namespace mosvik
