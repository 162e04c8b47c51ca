#pragma once

#include <deque>
#include <string>
#include <vector>

#include "game/host.h"
#include "game/play_surface.h"

namespace mosvik::test {

// A scripted window and play area: records what the game shows and asks, answers from a queue (OK
// by default), and hands out ticks that the test sets. It serves as both the Host and the
// PlayAreaView of a game.
class FakeHost : public Host, public PlayAreaView {
  public:
    struct Message {
        std::string Text;
        Icon Kind;
        Buttons Choice;
    };

    Answer Ask(std::string_view text, Icon icon, Buttons buttons) override {
        Messages.push_back({std::string(text), icon, buttons});
        if (Answers.empty()) return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
        Answer a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void ProgressBegin(int maximum) override {
        ProgressOpen = true;
        ProgressMaximum = maximum;
        ProgressPositions.clear();
    }
    void ProgressSet(int position) override { ProgressPositions.push_back(position); }
    void ProgressEnd() override { ProgressOpen = false; }
    void ShowWhole(const Image32* image) override {
        ++Invalidations;
        if (ScreenTakesWhole && image) Screen = *image;
    }
    void ShowRect(const Image32& from, const Rect& area) override {
        Shown.push_back(area);
        if (Screen.Width() != from.Width() || Screen.Height() != from.Height())
            Screen = Image32(from.Width(), from.Height());
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x) {
                Screen.Row(y)[x] = from.Row(y)[x];
                if (Direct.Width() > 0) Direct.Row(y)[x] = from.Row(y)[x];
            }
    }
    // With Direct sized, the view offers it as a screen to compose into, which shows what it is
    // shown; what is composed there reaches Screen and Shown as a ShowRect would.
    Image32* DirectScreen() override { return Direct.Width() > 0 ? &Direct : nullptr; }
    void ShowComposed(const Rect& area) override {
        ++Composed;
        Shown.push_back(area);
        if (Screen.Width() != Direct.Width() || Screen.Height() != Direct.Height())
            Screen = Image32(Direct.Width(), Direct.Height());
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x)
                Screen.Row(y)[x] = Direct.Row(y)[x];
    }
    void ConfineCursor(const Rect& area) override {
        Confined = true;
        Confinement = area;
    }
    void ReleaseCursor() override { Confined = false; }
    std::uint32_t TickCount() override { return Now; }
    void GameChanged(Change what) override { Changes.push_back(what); }
    void PuzzleSolved() override { ++Solved; }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Message& m : Messages)
            texts.push_back(m.Text);
        return texts;
    }

    std::vector<Message> Messages;
    std::deque<Answer> Answers;
    bool ProgressOpen = false;
    int ProgressMaximum = 0;
    std::vector<int> ProgressPositions;
    int Invalidations = 0;
    std::vector<Rect> Shown;
    // What the window would show of the rectangles copied to it, and, with ScreenTakesWhole, of the
    // whole images it is told to repaint from.
    Image32 Screen;
    bool ScreenTakesWhole = false;
    Image32 Direct;
    int Composed = 0;
    bool Confined = false;
    Rect Confinement;
    std::uint32_t Now = 1000;
    std::vector<Change> Changes;
    // How often the game reported a solved puzzle.
    int Solved = 0;
};

} // namespace mosvik::test
