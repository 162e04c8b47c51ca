#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/music/synthesiser.h"

namespace mosvik::test {

// A synthesiser whose tracks last 960 ticks and move only when the test says so.
class FakeSynthesiser : public Synthesiser {
  public:
    static constexpr int TrackTicks = 960;

    std::vector<std::string> Played; // every file Play started, in order
    std::set<std::string> Broken;    // files Open refuses
    std::string PlayError;           // when not empty, Play refuses with this text
    bool PlayFails = false;          // Play refuses (with PlayError, which may be empty)
    std::string Failure;             // given once by TakeFailure
    int Stops = 0;
    int Closes = 0;
    bool OutputOpen = false; // from a Play that started a track to the next Close
    TrackProgress Now;

    // Moves the playing track on to a tick.
    void Reach(int tick) { Now.Tick = tick; }
    void Finish() { Reach(Now.TotalTicks); }

    bool Open(const std::filesystem::path& file, std::string& error) override {
        Now = {};
        Current = file.string();
        if (Broken.count(Current)) {
            error = "Cannot open " + Current;
            return false;
        }
        return true;
    }
    bool Play(std::string& error) override {
        if (PlayFails) {
            error = PlayError;
            return false;
        }
        Played.push_back(Current);
        Now = {0, TrackTicks, false};
        OutputOpen = true;
        return true;
    }
    void Stop() override {
        ++Stops;
        Now = {};
    }
    void Close() override {
        ++Closes;
        Now = {};
        OutputOpen = false;
    }
    TrackProgress Progress() override { return Now; }
    std::string TakeFailure() override { return std::exchange(Failure, std::string()); }

  private:
    std::string Current;
};

} // namespace mosvik::test
