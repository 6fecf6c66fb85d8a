#include "update/UpdateSource.h"

namespace kurvo {

UpdateSource BuiltInUpdateSource() {
    return {[] { return std::make_unique<CDownload>(); }, update::UpdatesSigned(),
            update::UpdatePublicKeys()};
}

} // namespace kurvo
