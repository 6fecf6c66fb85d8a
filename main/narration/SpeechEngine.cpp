/*
 * Turns a text into samples by running espeak-ng synchronously: it calls Collect with each piece
 * of sound while Synthesise waits. The Job passed as user data links the two, carrying the output
 * buffer in and the stopped flag back.
 */
#include "narration/SpeechEngine.h"

#include <espeak-ng/espeak_ng.h>
#include <mutex>

namespace kurvo {
namespace {

struct Job {
    Pcm* out;
    const std::function<bool()>* keepGoing;
    bool stopped = false;
};

int Collect(short* samples, int count, espeak_EVENT* events) {
    auto* job = static_cast<Job*>(events ? events->user_data : nullptr);
    if (!job) return 0;
    if (samples && count > 0)
        job->out->Samples.insert(job->out->Samples.end(), samples, samples + count);
    // Asked after each piece, so a cancelled text stops without finishing its synthesis; an empty
    // function means never stop.
    if (*job->keepGoing && !(*job->keepGoing)()) {
        job->stopped = true;
        return 1; // asks espeak-ng to stop
    }
    return 0;
}

// Starts espeak-ng once; its own lookup finds the voice data (ESPEAK_DATA_PATH, then the
// system's folder). Gives the sample rate, or 0 when it cannot start.
int Start() {
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    if (espeak_ng_Initialize(&context) != ENS_OK) {
        espeak_ng_ClearErrorContext(&context);
        return 0;
    }
    if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK) return 0;
    espeak_SetSynthCallback(Collect);
    return espeak_ng_GetSampleRate();
}

} // namespace

std::optional<Pcm> Synthesise(const std::string& text, const Voice& voice,
                              const std::function<bool()>& keepGoing) {
    static std::mutex lock;
    const std::scoped_lock hold(lock);
    // Initialised under the lock by the first call. A failure is kept too, so later calls give
    // nullopt without trying again.
    static const int sampleRate = Start();
    if (sampleRate <= 0) return std::nullopt;

    // Voice, pitch and rate are global to espeak-ng, so each call sets them anew.
    if (espeak_ng_SetVoiceByName(voice.Name.c_str()) != ENS_OK &&
        espeak_ng_SetVoiceByName("en") != ENS_OK)
        return std::nullopt;
    espeak_ng_SetParameter(espeakPITCH, voice.Pitch, 0);
    espeak_ng_SetParameter(espeakRATE, voice.Rate, 0);

    Pcm pcm;
    pcm.SampleRate = sampleRate;
    Job job{&pcm, &keepGoing};
    const espeak_ng_STATUS status = espeak_ng_Synthesize(
        text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &job);
    // A stopped run gives nothing, rather than the part collected so far.
    if (status != ENS_OK || job.stopped) return std::nullopt;
    return pcm;
}

} // namespace kurvo
