#include "platform/PcmPlayback.h"

#include <algorithm>

#ifdef KURVO_HAVE_PULSE
#include <pulse/simple.h>
#endif

namespace kurvo {

#ifdef KURVO_HAVE_PULSE
bool PlayPcm(std::span<const int16_t> samples, int sampleRate,
             const std::function<bool()>& keepGoing) {
    if (sampleRate <= 0) return false;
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
    pa_simple* stream = pa_simple_new(nullptr, "Kurvo", PA_STREAM_PLAYBACK, nullptr, "sound", &spec,
                                      nullptr, &buffer, &error);
    if (!stream) return false;
    bool ok = true;
    for (size_t at = 0; ok && at < samples.size(); at += piece) {
        if (keepGoing && !keepGoing()) {
            pa_simple_flush(stream, &error);
            ok = false;
            break;
        }
        const size_t count = std::min(piece, samples.size() - at);
        ok = pa_simple_write(stream, samples.data() + at, count * sizeof(int16_t), &error) == 0;
    }
    ok = ok && pa_simple_drain(stream, &error) == 0;
    pa_simple_free(stream);
    return ok;
}
#else
bool PlayPcm(std::span<const int16_t>, int, const std::function<bool()>&) {
    return false;
}
#endif

} // namespace kurvo
