#include "narration/Narrator.h"

#include "core/VbError.h"
#include "narration/CharacterWindow.h"
#include "narration/SpeechQueue.h"

namespace kurvo {

Narrator::Narrator(std::unique_ptr<AudioOutput> output, QWidget* beside) : beside_(beside) {
    SpeechQueue::Events events;
    // The speech thread only posts; the balloon is changed on the user-interface thread, and a
    // post that arrives after the narrator is gone is dropped with it.
    events.Began = [this](uint64_t ticket, const std::string& text) {
        QMetaObject::invokeMethod(
            this,
            [this, ticket, shown = QString::fromStdString(text)] {
                // Checked on arrival, since an unload may have come after the post; otherwise a
                // newly loaded character could show its predecessor's text.
                if (speech_->Live(ticket) && window_) window_->BeginSpeaking(shown);
            },
            Qt::QueuedConnection);
    };
    events.Ended = [this](uint64_t ticket) {
        QMetaObject::invokeMethod(
            this,
            [this, ticket] {
                if (speech_->Live(ticket) && window_) window_->EndSpeaking();
            },
            Qt::QueuedConnection);
    };
    speech_ = std::make_unique<SpeechQueue>(std::move(output), std::move(events));
}

Narrator::~Narrator() {
    // The thread goes first, so nothing posts to a narrator that is half gone.
    speech_.reset();
}

void Narrator::SetConnected(bool connected) {
    if (!connected) UnloadNow();
    connected_ = connected;
}

void Narrator::RequireConnected(const char* operation) const {
    if (!connected_)
        throw VbError(kErrNotConnected, std::string("Narrator.") + operation,
                      "The narrator is not connected");
}

void Narrator::Require(const std::string& characterId, const char* operation) const {
    RequireConnected(operation);
    // An empty characterId_ means none is loaded, so an empty id passed in must not count as a
    // match.
    if (characterId_.empty() || characterId != characterId_)
        throw VbError(kErrCharacterNotLoaded, std::string("Narrator.") + operation,
                      "The character \"" + characterId + "\" is not loaded");
}

void Narrator::Load(const std::string& characterId, const std::string& path) {
    RequireConnected("Load");
    if (!characterId_.empty())
        throw VbError(kErrCharacterIdInUse, "Narrator.Load",
                      "The character \"" + characterId_ + "\" is loaded already");
    std::optional<Character> character = LoadCharacter(path);
    if (!character)
        throw VbError(kErrCharacterUnreadable, "Narrator.Load",
                      "The character file \"" + path + "\" is missing or unreadable");
    window_ = std::make_unique<CharacterWindow>(std::move(*character), beside_);
    characterId_ = characterId;
    CharacterWindow* window = window_.get();
    connect(window, &CharacterWindow::Dragged, this, [this](QPoint place) { place_ = place; });
    // Queued: the window is deleted by the unload, not inside its own menu.
    connect(
        window, &CharacterWindow::HideRequested, this,
        [this, window] {
            if (window_.get() == window) UnloadNow();
        },
        Qt::QueuedConnection);
}

void Narrator::Unload(const std::string& characterId) {
    Require(characterId, "Unload");
    UnloadNow();
}

void Narrator::UnloadNow() {
    // Speech of the character's tickets still posted is dropped when it arrives.
    speech_->CancelAll();
    window_.reset();
    characterId_.clear();
}

void Narrator::Show(const std::string& characterId) {
    Require(characterId, "Show");
    window_->Appear(place_);
}

void Narrator::Speak(const std::string& characterId, const std::string& text) {
    Require(characterId, "Speak");
    // The queue takes its own copy of the voice, so a request does not depend on the window living
    // on.
    speech_->Add(text, window_->Shown().Voice);
}

} // namespace kurvo
