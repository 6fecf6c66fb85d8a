#pragma once
// The narrating agent: a character collection that holds one character at a time under an id,
// shows it on the desktop and has it speak. Speech runs on the narrator's own thread (the
// speech queue); the window and its balloon live on the user-interface thread. Every failure
// is raised as a VbError with Source "Narrator.<operation>".
#include "narration/AudioOutput.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kurvo {

class CharacterWindow;
class SpeechQueue;

inline constexpr int32_t kErrNotConnected = 40100;
inline constexpr int32_t kErrCharacterNotLoaded = 40101;
inline constexpr int32_t kErrCharacterUnreadable = 40102;
inline constexpr int32_t kErrCharacterIdInUse = 40103;

class Narrator : public QObject {
    Q_OBJECT
  public:
    // The character appears beside `beside` (the main window) when it is shown, as its tool
    // window.
    Narrator(std::unique_ptr<AudioOutput> output, QWidget* beside);
    ~Narrator() override;

    bool Connected() const { return connected_; }
    // Disconnecting unloads the character and stops its speech.
    void SetConnected(bool connected);

    // Loads the character file under the id; raises when the file is missing or unreadable, or
    // a character is loaded already.
    void Load(const std::string& characterId, const std::string& path);
    void Unload(const std::string& characterId);
    void Show(const std::string& characterId);
    // Queues the text behind any still being spoken and returns at once.
    void Speak(const std::string& characterId, const std::string& text);

    // The loaded character's window, or none.
    CharacterWindow* Window() const { return window_.get(); }

  private:
    void RequireConnected(const char* operation) const;
    void Require(const std::string& characterId, const char* operation) const;
    void UnloadNow();

    QPointer<QWidget> beside_;
    std::unique_ptr<SpeechQueue> speech_;
    std::string characterId_; // empty: none loaded
    std::unique_ptr<CharacterWindow> window_;
    // Where the user dragged a character to: every character of the session stands there.
    std::optional<QPoint> place_;
    bool connected_ = false;
};

} // namespace kurvo
