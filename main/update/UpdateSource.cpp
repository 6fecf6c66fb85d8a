#include "update/UpdateSource.h"

#include "update/UpdateRequests.h"

namespace kurvo {

UpdateSource BuiltInUpdateSource() {
    return {[] { return std::make_unique<CDownload>(); }, UpdatePublicKey(), {}};
}

} // namespace kurvo
