/*
 * One worker thread takes requests in order and speaks them, sharing the queue, the ticket numbers
 * and the stop flag with callers under one mutex. Cancelling works by number: CancelAll records
 * the last ticket given, and the work in progress finds out by asking Live.
 */
#include "narration/SpeechQueue.h"

#include <algorithm>
#include <chrono>

namespace kurvo {

SpeechQueue::SpeechQueue(std::unique_ptr<AudioOutput> output, Events events)
    : output_(std::move(output)), events_(std::move(events)), thread_([this] { Run(); }) {}

SpeechQueue::~SpeechQueue() {
    {
        const std::scoped_lock hold(lock_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

uint64_t SpeechQueue::Add(std::string text, Voice voice) {
    uint64_t ticket = 0;
    {
        const std::scoped_lock hold(lock_);
        ticket = ++lastTicket_;
        waiting_.push_back({ticket, std::move(text), std::move(voice)});
    }
    changed_.notify_all();
    return ticket;
}

void SpeechQueue::CancelAll() {
    {
        const std::scoped_lock hold(lock_);
        // With tickets 1 to 3 given this becomes 3: they are dead, while the next one, 4, is live.
        cancelledThrough_ = lastTicket_;
        waiting_.clear();
    }
    changed_.notify_all();
}

double SpeechQueue::SilentSeconds(const std::string& text, const std::optional<Pcm>& pcm) {
    if (pcm && !pcm->Samples.empty()) return pcm->Seconds();
    // About the pace of speech: 14 characters a second, and never shorter than a glance.
    return std::max(1.5, static_cast<double>(text.size()) / 14.0);
}

bool SpeechQueue::Live(uint64_t ticket) {
    const std::scoped_lock hold(lock_);
    return !stopping_ && ticket > cancelledThrough_;
}

void SpeechQueue::Run() {
    for (;;) {
        Request request;
        {
            std::unique_lock hold(lock_);
            changed_.wait(hold, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            request = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Called without the lock, which Live takes itself and Add needs while a text is spoken.
        Speak(request);
    }
}

void SpeechQueue::Speak(const Request& request) {
    const auto live = [&] { return Live(request.Ticket); };
    const std::optional<Pcm> pcm = Synthesise(request.Text, request.Voice, live);
    // A text cancelled during synthesis raises neither event; one that merely failed goes on and
    // is shown silently.
    if (!live()) return;
    if (events_.Began) events_.Began(request.Ticket, request.Text);
    const bool heard = pcm && output_ && output_->Play(*pcm, live);
    if (!heard) {
        // Nothing to hear: the text stays up for as long as hearing it would take.
        std::unique_lock hold(lock_);
        // If cancelling is what ended Play, the condition already holds and this returns at once.
        changed_.wait_for(hold, std::chrono::duration<double>(SilentSeconds(request.Text, pcm)),
                          [&] { return stopping_ || request.Ticket <= cancelledThrough_; });
    }
    if (events_.Ended) events_.Ended(request.Ticket);
}

} // namespace kurvo
