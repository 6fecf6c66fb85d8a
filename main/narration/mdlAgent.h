#pragma once
// The narrating agent of the main window and the four operations the program uses on it. The
// agent speaks the drawing run's closing message through the character the user chose in
// Agent Config; no character is loaded at start-up, and the choice is not stored.
#include "narration/AudioOutput.h"
#include "narration/Narrator.h"

#include <memory>
#include <string>

class QWidget;

namespace kurvo {

// NarratorAgent: none before start-up creates it and after the exit sequence releases it.
using AgentObject = std::unique_ptr<Narrator>;

// The one id under which the chosen character is loaded.
inline constexpr const char* kAgentCharacterId = "ThatChar";

// Creates the agent and connects it; its character appears beside `beside`. Raises when the
// agent cannot be created (then the agent stays none and the program runs without narration).
void CreateAgent(AgentObject& agent, QWidget* beside,
                 std::unique_ptr<AudioOutput> output = MakeSoundServerOutput());
// Disconnects and releases the agent; it is none afterwards.
void ReleaseAgent(AgentObject& agent);
// The loaded character speaks the text, without waiting for it. Raises when no character is
// loaded or the agent is none: the caller decides what a failure means.
void AgentSpeak(Narrator* agent, const std::string& text);
// Replaces the character by the one in appFolder & name & ".acs" and shows it. Fails silently:
// a missing or unreadable file leaves no character loaded.
void LoadAgentCharacter(Narrator* agent, const std::string& appFolder, const std::string& name);

} // namespace kurvo
