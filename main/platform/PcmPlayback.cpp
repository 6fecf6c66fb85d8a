#include "platform/PcmPlayback.h"

#include <algorithm>

#ifdef KURVO_HAVE_PULSE
#include "platform/OpenedLibrary.h"

#include <cstdio>
#include <pulse/simple.h>
#endif

namespace kurvo {

#ifdef KURVO_HAVE_PULSE
namespace {

// The sound server's client library, opened at the first sound: a desktop without it has no
// sound, as one without a sound server.
struct PulseFunctions {
    OpenedLibrary Library{KURVO_PULSE_LIBRARY};
    decltype(&pa_simple_new) New = nullptr;
    decltype(&pa_simple_write) Write = nullptr;
    decltype(&pa_simple_drain) Drain = nullptr;
    decltype(&pa_simple_flush) Flush = nullptr;
    decltype(&pa_simple_free) Free = nullptr;
    const bool Found =
        Library.Find(New, "pa_simple_new") && Library.Find(Write, "pa_simple_write") &&
        Library.Find(Drain, "pa_simple_drain") && Library.Find(Flush, "pa_simple_flush") &&
        Library.Find(Free, "pa_simple_free");

    PulseFunctions() {
        if (!Found) std::fprintf(stderr, "Kurvo: no sound: %s\n", Library.Error().c_str());
    }
};

const PulseFunctions* Pulse() {
    static const PulseFunctions pulse;
    return pulse.Found ? &pulse : nullptr;
}

} // namespace

bool PlayPcm(std::span<const int16_t> samples, int sampleRate,
             const std::function<bool()>& keepGoing) {
    if (sampleRate <= 0) return false;
    const PulseFunctions* pulse = Pulse();
    if (!pulse) return false;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(sampleRate), 1};
    // A write returns once the server has room for the piece; with a buffer of 100 ms and
    // pieces of 50 ms a stop request gets through quickly however long the sound is, and the
    // drain at the end waits for no more than the buffer holds.
    const size_t piece = std::max<size_t>(1, static_cast<size_t>(sampleRate) / 20);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = static_cast<uint32_t>(2 * piece * sizeof(int16_t));
    buffer.prebuf = static_cast<uint32_t>(-1);
    buffer.minreq = static_cast<uint32_t>(-1);
    buffer.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pulse->New(nullptr, "Kurvo", PA_STREAM_PLAYBACK, nullptr, "sound", &spec,
                                   nullptr, &buffer, &error);
    if (!stream) return false;
    bool ok = true;
    for (size_t at = 0; ok && at < samples.size(); at += piece) {
        if (keepGoing && !keepGoing()) {
            pulse->Flush(stream, &error);
            ok = false;
            break;
        }
        const size_t count = std::min(piece, samples.size() - at);
        ok = pulse->Write(stream, samples.data() + at, count * sizeof(int16_t), &error) == 0;
    }
    ok = ok && pulse->Drain(stream, &error) == 0;
    pulse->Free(stream);
    return ok;
}
#else
bool PlayPcm(std::span<const int16_t>, int, const std::function<bool()>&) {
    return false;
}
#endif

} // namespace kurvo
