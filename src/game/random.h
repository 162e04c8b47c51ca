#pragma once

#include <cstdint>
#include <random>

namespace mosvik {

// The game's one pseudo-random generator. Seeded from the calendar time by the window, from a
// fixed seed by tests.
class Random {
  public:
    explicit Random(std::uint32_t seed = 1) : Engine(seed) {}
    void Seed(std::uint32_t seed) { Engine.seed(seed); }
    // Returns a uniformly distributed non-negative number. Not inlined: the engine's refill of its
    // state would come with every draw, a large loop body for the web page's engine to optimise.
    [[gnu::noinline]] int Next() { return int(Engine() & 0x7FFFFFFF); }
    // Returns a random number mod n (the remainder of truncating division); n = 0 gives 0 without
    // a draw.
    int Mod(int n) { return n == 0 ? 0 : Next() % n; }

  private:
    std::mt19937 Engine;
};

} // namespace mosvik
