/*
 * Gathers the compiled-in update settings; each call of the maker creates a new CDownload.
 */
#include "update/UpdateSource.h"

#include "update/UpdateRequests.h"

namespace kurvo {

UpdateSource BuiltInUpdateSource() {
    return {UpdateBaseURL(), [] { return std::make_unique<CDownload>(); }, update::UpdatesSigned(),
            update::UpdatePublicKeys()};
}

} // namespace kurvo
