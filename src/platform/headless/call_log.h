// Every call made to a headless platform's drivers, in order, as short texts
// ("set_display_mode 24", "audio_position 2116800"); kept only when asked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quild::platform {

struct CallLog {
    bool enabled = false;
    std::vector<std::string> lines;

    void note(std::string_view text) {
        if (enabled) lines.emplace_back(text);
    }
};

}  // namespace quild::platform
