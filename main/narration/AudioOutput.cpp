#include "narration/AudioOutput.h"

#include "platform/PcmPlayback.h"

namespace kurvo {
namespace {

class SoundServerOutput : public AudioOutput {
  public:
    bool Play(const Pcm& pcm, const std::function<bool()>& keepGoing) override {
        return PlayPcm(pcm.Samples, pcm.SampleRate, keepGoing);
    }
};

} // namespace

std::unique_ptr<AudioOutput> MakeSoundServerOutput() {
    return std::make_unique<SoundServerOutput>();
}

} // namespace kurvo
