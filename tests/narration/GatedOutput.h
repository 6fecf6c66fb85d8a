#pragma once
// The sound card the tests do not have: an audio output that keeps what it was given to play
// and "plays" until the test opens the gate (or the narrator stops it), so a test can look at
// the window while a text is being spoken.
#include "narration/AudioOutput.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace kurvo::test {

class GatedOutput : public AudioOutput {
  public:
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<Pcm> played;
        int playing = 0;
        bool open = false;

        void Open() {
            {
                const std::scoped_lock hold(lock);
                open = true;
            }
            changed.notify_all();
        }
        size_t Started() {
            const std::scoped_lock hold(lock);
            return played.size();
        }
    };

    explicit GatedOutput(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    bool Play(const Pcm& pcm, const std::function<bool()>& keepGoing) override {
        std::unique_lock hold(shared_->lock);
        shared_->played.push_back(pcm);
        ++shared_->playing;
        shared_->changed.notify_all();
        // Stop requests are polled, as the sound server's output does between its pieces.
        while (!shared_->open && keepGoing())
            shared_->changed.wait_for(hold, std::chrono::milliseconds(10));
        --shared_->playing;
        return shared_->open;
    }

  private:
    std::shared_ptr<Shared> shared_;
};

} // namespace kurvo::test
