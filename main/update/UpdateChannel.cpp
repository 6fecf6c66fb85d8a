/*
 * Turns the build setting KURVO_SELF_UPDATE into the channel that decides where updates come from.
 */
#include "update/UpdateChannel.h"

namespace kurvo {

UpdateChannel BuiltUpdateChannel() {
    return KURVO_SELF_UPDATE ? UpdateChannel::UpdateServer : UpdateChannel::PackageManager;
}

} // namespace kurvo
