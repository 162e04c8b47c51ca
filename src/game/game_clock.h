#pragma once

#include <cstdint>

namespace mosvik {

// The game clock. It is encoded, not counted: while it runs the elapsed time is now - StartTick, and
// a pause is left out by moving StartTick forward by its length. While the time stands (paused or
// stopped) it is StopTick - StartTick, so everything that reads the clock then (the status bar, a
// save, a best time, the recovery file) gets the same seconds. All ticks are milliseconds of a
// steady clock that wraps around at 2^32; every difference is taken modulo 2^32.
//
// Two things stop the time: the game (Stop, until the next Start or Restore) and the window (Pause,
// while it is inactive or a dialog of its own is open, until Resume). Pause and Resume may come in
// any state; only a pause of a game whose time runs is left out.
class GameClock {
  public:
    // Runs from zero (from the end of the pause, when one is going on).
    void Start(std::uint32_t now);
    // Runs on from seconds already played (a restored game).
    void Restore(std::uint32_t now, std::uint32_t seconds);
    // Freezes the time played so far (up to the pause, when one is going on) until the next start.
    void Stop(std::uint32_t now);
    // The window went away and came back: the time in between is left out. Pause makes the seconds
    // the time stands at the shown ones. A second Pause before the Resume, or a Resume without a
    // Pause, does nothing.
    void Pause(std::uint32_t now);
    void Resume(std::uint32_t now);
    // Ticks again without touching the time (after a load that failed).
    void Enable() { Ticking = true; }

    // Returns the seconds played until the time stood still, as a signed difference.
    std::int32_t FrozenSeconds() const;
    // Returns the seconds played until now, pauses left out, as an unsigned difference; while the
    // time stands, the seconds it stands at.
    std::int32_t RunningSeconds(std::uint32_t now) const;
    // Returns the whole seconds played, as RunningSeconds counts them (what a saved game stores).
    std::uint32_t PlayedSeconds(std::uint32_t now) const;
    // The 250 ms timer's step: true when the whole seconds played differ from the ones shown last,
    // which then become the shown ones. Does nothing while the clock does not tick.
    bool Tick(std::uint32_t now);

    // True while the timer refreshes the shown time: a game's time runs and no pause goes on.
    bool IsTicking() const { return Ticking && !Paused; }
    // True between Pause and Resume.
    bool IsPaused() const { return Paused; }
    std::int32_t ShownSeconds() const { return Shown; }
    std::uint32_t StartTick() const { return Started; }
    std::uint32_t StopTick() const { return Stopped; }

  private:
    std::uint32_t Started = 0;
    // Where the time stands: the stop, or the start of the pause of a running game.
    std::uint32_t Stopped = 0;
    std::int32_t Shown = 0;
    // The game's time runs (between a start and a stop).
    bool Running = false;
    // The shown time is refreshed; off after a stop, on again after a start or Enable.
    bool Ticking = true;
    bool Paused = false;

    bool Frozen() const { return !Running || Paused; }
};

} // namespace mosvik
