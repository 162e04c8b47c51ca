#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/picture_provider.h"

namespace mosvik {

// Opens and decodes the pictures of another provider on a thread of their own. The window's thread
// waits for each in an event loop of its own, so it goes on painting, running its timers and showing
// the busy cursor; to the game, the call returns when the work is done, as if it had run there.
// While it waits, every mouse, keyboard, shortcut, drag-and-drop and close event of the program is
// swallowed, so that no command reaches the game before the picture is there, and socket
// notifiers (signals such as SIGTERM, session ends) wait until the end. Without an application
// object, or on another thread than the application's, the work runs on the calling thread.
class PictureWorker : public PictureProvider {
  public:
    explicit PictureWorker(PictureProvider& pictures);
    ~PictureWorker() override;

    std::unique_ptr<PictureDecoder> Open(const std::string& path) override;

    // Calls tell with true before the window's thread starts waiting and with false once the work is
    // done; the game itself is in the middle of loading all the while.
    void OnWaiting(std::function<void(bool)> tell) { Tell = std::move(tell); }
    // True while the window's thread waits for a picture.
    bool Waiting() const { return IsWaiting; }

    // Runs work on a thread of its own while the calling thread waits as described above; returns
    // its result or throws what it threw.
    template <typename Work> auto Aside(Work work) -> decltype(work());

  private:
    PictureProvider& Pictures;
    std::function<void(bool)> Tell;
    bool IsWaiting = false;

    // Runs work (which catches everything) on another thread, waiting as described above.
    void RunAside(const std::function<void()>& work);
};

template <typename Work> auto PictureWorker::Aside(Work work) -> decltype(work()) {
    using Result = decltype(work());
    std::unique_ptr<Result> result;
    std::exception_ptr failure;
    RunAside([&] {
        try {
            result = std::make_unique<Result>(work());
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace mosvik
