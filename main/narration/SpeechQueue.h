#pragma once
// Speaks texts one after another on a thread of its own, so neither the window nor a drawing
// run ever waits for speech. Each text is synthesised, announced as begun, played (or, with no
// sound to be heard, given the time it would take to hear) and announced as ended; a text
// added while another is spoken waits for it.
#include "narration/AudioOutput.h"
#include "narration/SpeechEngine.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kurvo {

class SpeechQueue {
  public:
    // Both are called on the speech thread, with the ticket that Add gave.
    struct Events {
        std::function<void(uint64_t ticket, const std::string& text)> Began;
        std::function<void(uint64_t ticket)> Ended;
    };

    SpeechQueue(std::unique_ptr<AudioOutput> output, Events events);
    // Stops the text being spoken, drops the waiting ones and joins the thread.
    ~SpeechQueue();
    SpeechQueue(const SpeechQueue&) = delete;
    SpeechQueue& operator=(const SpeechQueue&) = delete;

    uint64_t Add(std::string text, Voice voice);
    // Drops every text added so far, the one being spoken included (it ends at once).
    void CancelAll();
    // Whether the text of the ticket still counts: not cancelled, and the queue not stopping.
    bool Live(uint64_t ticket);

    // How long a text is shown when no sound of it can be heard.
    static double SilentSeconds(const std::string& text, const std::optional<Pcm>& pcm);

  private:
    struct Request {
        uint64_t Ticket = 0;
        std::string Text;
        kurvo::Voice Voice;
    };

    void Run();
    void Speak(const Request& request);

    std::unique_ptr<AudioOutput> output_;
    Events events_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Request> waiting_;
    uint64_t lastTicket_ = 0;
    uint64_t cancelledThrough_ = 0;
    bool stopping_ = false;
    std::thread thread_; // last: starts once everything it uses exists
};

} // namespace kurvo
