#include "narration/mdlAgent.h"

#include "core/VbError.h"

namespace kurvo {
namespace {

// What calling through a reference that holds nothing raises.
Narrator& Agent(Narrator* agent, const char* source) {
    if (!agent) RaiseError(kErrObjectNotSet, source);
    return *agent;
}

} // namespace

void CreateAgent(AgentObject& agent, QWidget* beside, std::unique_ptr<AudioOutput> output) {
    auto created = std::make_unique<Narrator>(std::move(output), beside);
    created->SetConnected(true);
    agent = std::move(created);
}

void ReleaseAgent(AgentObject& agent) {
    Agent(agent.get(), "mdlAgent.ReleaseAgent").SetConnected(false);
    agent.reset();
}

void AgentSpeak(Narrator* agent, const std::string& text) {
    Agent(agent, "mdlAgent.AgentSpeak").Speak(kAgentCharacterId, text);
}

void LoadAgentCharacter(Narrator* agent, const std::string& appFolder, const std::string& name) {
    try {
        Agent(agent, "mdlAgent.LoadAgentCharacter").Unload(kAgentCharacterId);
    } catch (const VbError&) {
        // None is loaded the first time.
    }
    try {
        Narrator& narrator = Agent(agent, "mdlAgent.LoadAgentCharacter");
        narrator.Load(kAgentCharacterId, appFolder + name + ".acs");
        narrator.Show(kAgentCharacterId);
    } catch (const VbError&) {
        // A missing or unreadable character file is not reported; no character is loaded.
    }
}

} // namespace kurvo
