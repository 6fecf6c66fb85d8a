/*
 * Turns a text into 16-bit samples held in memory. Synthesise is the one way in, and its lock
 * covers everything below it: the opening of the library, the start of the engine and the
 * synthesis. The first call opens and starts espeak-ng, and later calls reuse the outcome, a
 * failure included. While Synthesize runs, espeak-ng hands each piece of sound to Collect, which
 * finds the caller's Job through the event's user data and appends to its Pcm.
 */
#include "narration/SpeechEngine.h"

#include "platform/OpenedLibrary.h"

#include <cstdio>
#include <espeak-ng/espeak_ng.h>
#include <mutex>

namespace kurvo {
namespace {

// espeak-ng, opened at the first synthesis: without it the narrator is silent, as without its
// voice data.
struct EspeakFunctions {
    OpenedLibrary Library{KURVO_ESPEAK_LIBRARY};
    decltype(&espeak_ng_InitializePath) InitializePath = nullptr;
    decltype(&espeak_ng_Initialize) Initialize = nullptr;
    decltype(&espeak_ng_ClearErrorContext) ClearErrorContext = nullptr;
    decltype(&espeak_ng_InitializeOutput) InitializeOutput = nullptr;
    decltype(&espeak_SetSynthCallback) SetSynthCallback = nullptr;
    decltype(&espeak_ng_GetSampleRate) GetSampleRate = nullptr;
    decltype(&espeak_ng_SetVoiceByName) SetVoiceByName = nullptr;
    decltype(&espeak_ng_SetParameter) SetParameter = nullptr;
    decltype(&espeak_ng_Synthesize) Synthesize = nullptr;
    // Declared after the pointers because members are initialised in order: placed earlier, the
    // nullptr initialisers would wipe out what Find stored.
    const bool Found = Library.Find(InitializePath, "espeak_ng_InitializePath") &&
                       Library.Find(Initialize, "espeak_ng_Initialize") &&
                       Library.Find(ClearErrorContext, "espeak_ng_ClearErrorContext") &&
                       Library.Find(InitializeOutput, "espeak_ng_InitializeOutput") &&
                       Library.Find(SetSynthCallback, "espeak_SetSynthCallback") &&
                       Library.Find(GetSampleRate, "espeak_ng_GetSampleRate") &&
                       Library.Find(SetVoiceByName, "espeak_ng_SetVoiceByName") &&
                       Library.Find(SetParameter, "espeak_ng_SetParameter") &&
                       Library.Find(Synthesize, "espeak_ng_Synthesize");

    EspeakFunctions() {
        if (!Found) std::fprintf(stderr, "Kurvo: no speech: %s\n", Library.Error().c_str());
    }
};

// Called under Synthesise's lock only.
const EspeakFunctions& Espeak() {
    static const EspeakFunctions espeak;
    return espeak;
}

// What one synthesis shares with Collect. Both pointers are borrowed from Synthesise's frame, so
// no callback may come after it returns.
struct Job {
    Pcm* out;
    const std::function<bool()>* keepGoing;
    bool stopped = false;
};

int Collect(short* samples, int count, espeak_EVENT* events) {
    auto* job = static_cast<Job*>(events ? events->user_data : nullptr);
    if (!job) return 0;
    // espeak-ng marks the end of synthesis with a call whose samples are null.
    if (samples && count > 0)
        job->out->Samples.insert(job->out->Samples.end(), samples, samples + count);
    // An empty std::function throws when called, so it is tested first and then means "keep
    // going".
    if (*job->keepGoing && !(*job->keepGoing)()) {
        job->stopped = true;
        return 1; // asks espeak-ng to stop
    }
    return 0;
}

// Starts espeak-ng once; its own lookup finds the voice data (ESPEAK_DATA_PATH, then the
// system's folder). Gives the sample rate, or 0 when it cannot start.
int Start() {
    const EspeakFunctions& espeak = Espeak();
    if (!espeak.Found) return 0;
    espeak.InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    if (espeak.Initialize(&context) != ENS_OK) {
        espeak.ClearErrorContext(&context);
        return 0;
    }
    // Synchronous mode makes Synthesize return only after its last callback, which keeps the Job
    // on the caller's stack valid.
    if (espeak.InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK) return 0;
    espeak.SetSynthCallback(Collect);
    return espeak.GetSampleRate();
}

} // namespace

std::optional<Pcm> Synthesise(const std::string& text, const Voice& voice,
                              const std::function<bool()>& keepGoing) {
    static std::mutex lock;
    const std::scoped_lock hold(lock);
    // Initialised once, under the lock. A failed start stays 0, so later calls give nullopt
    // without trying again.
    static const int sampleRate = Start();
    if (sampleRate <= 0) return std::nullopt;

    const EspeakFunctions& espeak = Espeak();
    if (espeak.SetVoiceByName(voice.Name.c_str()) != ENS_OK &&
        espeak.SetVoiceByName("en") != ENS_OK)
        return std::nullopt;
    // The engine is shared, so pitch and rate are set for each text; the final 0 makes the values
    // absolute, not relative.
    espeak.SetParameter(espeakPITCH, voice.Pitch, 0);
    espeak.SetParameter(espeakRATE, voice.Rate, 0);

    Pcm pcm;
    pcm.SampleRate = sampleRate;
    Job job{&pcm, &keepGoing};
    // The size counts the terminating zero as well.
    const espeak_ng_STATUS status = espeak.Synthesize(
        text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &job);
    // The stop flag is tested apart from the status, so a half-spoken text is not returned even
    // with ENS_OK.
    if (status != ENS_OK || job.stopped) return std::nullopt;
    return pcm;
}

} // namespace kurvo
