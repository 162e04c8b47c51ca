#pragma once

#include <cstdint>

namespace mosvik {

// The game clock. It is encoded, not counted: while it runs the elapsed time is now - StartTick, and
// a pause is left out by moving StartTick forward by its length. All ticks are milliseconds of a
// steady clock that wraps around at 2^32; every difference is taken modulo 2^32.
class GameClock {
  public:
    // Runs from zero.
    void Start(std::uint32_t now);
    // Runs on from seconds already played (a restored game).
    void Restore(std::uint32_t now, std::uint32_t seconds);
    // Freezes the time played so far; the clock does not run again until the next start.
    void Stop(std::uint32_t now);
    // Pause and Resume leave the time in between out; Resume must follow a Pause, a Start or a Restore.
    void Pause(std::uint32_t now);
    void Resume(std::uint32_t now);
    // Stops ticking without touching the time (a start that failed).
    void Halt() { Ticking = false; }
    // Ticks again without touching the time.
    void Enable() { Ticking = true; }

    // Returns the seconds played until the stop (or the last pause), as a signed difference.
    std::int32_t FrozenSeconds() const;
    // Returns the seconds since the start, pauses left out, as an unsigned difference.
    std::int32_t RunningSeconds(std::uint32_t now) const;
    // Returns the whole seconds since the start, pauses left out, as an unsigned difference (what a
    // saved game stores).
    std::uint32_t PlayedSeconds(std::uint32_t now) const { return (now - Started) / 1000u; }
    // The 250 ms timer's step: true when the whole seconds since the start differ from the ones shown
    // last, which then become the shown ones. Does nothing while the clock does not tick.
    bool Tick(std::uint32_t now);

    // True while the timer refreshes the shown time.
    bool IsTicking() const { return Ticking; }
    std::int32_t ShownSeconds() const { return Shown; }
    std::uint32_t StartTick() const { return Started; }
    std::uint32_t StopTick() const { return Stopped; }

  private:
    std::uint32_t Started = 0;
    std::uint32_t Stopped = 0;
    std::int32_t Shown = 0;
    bool Ticking = true;
};

} // namespace mosvik
