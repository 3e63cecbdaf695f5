// A show the builder set up, run from start to finish.
#include "shell/run.h"

namespace quild {

int run_built_show(ShowSetup& setup, const platform::Backend& backend) {
    std::string error;
    if (!open_platform(setup, backend, error)) {
        report_error(error);
        return finish_show(setup, 1);
    }
    int status = run_show(*setup.engine, *setup.platform, setup.show);
    // Frames that could not be written (a full disk) end the run as a
    // failure; the sink has said which file and why.
    if (status == 0 && setup.platform->display().output_failed()) status = 1;
    return finish_show(setup, status);
}

}  // namespace quild
