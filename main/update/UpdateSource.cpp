#include "update/UpdateSource.h"

namespace kurvo {

UpdateSource BuiltUpdateSource() {
    return KURVO_SELF_UPDATE ? UpdateSource::UpdateServer : UpdateSource::PackageManager;
}

} // namespace kurvo
