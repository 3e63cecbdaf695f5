// The headless backend's entry in the program's list of backends.
#include <memory>

#include "platform/backend.h"
#include "platform/headless/headless_platform.h"

namespace quild::platform {

namespace {

std::unique_ptr<Platform> open_headless(const BackendSettings& settings) {
    HeadlessOptions options;
    if (settings.fps > 0) options.fps = settings.fps;
    options.sink = settings.sink;
    options.realtime = settings.realtime;
    options.outputs = settings.outputs;
    options.sink_output = settings.sink_output;
    return std::make_unique<HeadlessPlatform>(options);
}

}  // namespace

extern const Backend backend_headless = {"headless", false, nullptr, open_headless};

}  // namespace quild::platform
