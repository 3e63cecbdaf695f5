// A show the builder set up, run from start to finish.
#include "shell/run.h"

namespace quild {

int run_built_show(ShowSetup& setup, const platform::Backend& backend) {
    std::string error;
    if (!open_platform(setup, backend, error)) {
        report_error(error);
        return finish_show(setup, 1);
    }
    return finish_show(setup, run_show(*setup.engine, *setup.platform, setup.show));
}

}  // namespace quild
