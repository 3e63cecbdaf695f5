// STUB: replaced by the start-up order.
#include "shell/run.h"

namespace quild {
int run_show(Engine&, platform::Platform&, const ShowOptions&) {
    return 0;
}
}  // namespace quild
