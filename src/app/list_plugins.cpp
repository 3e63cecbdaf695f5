/*
 * Prints one block per frei0r plugin found: whether it opens, its kind, title, version and author,
 * each parameter with its type and default, and whether a replay reproduces it. Each plugin is
 * opened before anything about it is printed, and an unusable one gets a single line with its
 * error. The repeatability test runs last in each block and can take seconds, so output is flushed
 * block by block. A final line counts the usable plugins.
 */
#include "app/list_plugins.h"

#include <cstdio>
#include <string>

#include "resources/frei0r/frei0r_catalog.h"
#include "resources/frei0r/frei0r_instance.h"

namespace quild::app {
namespace {

// Bool and double parameters print their first default with %g, so a true bool shows as 1. A
// colour prints three components and a position two, joined by colons. Any other type has no
// default to show.
std::string default_text(const Frei0rParamDesc& param) {
    char text[96];
    switch (param.type) {
        case kFrei0rBool:
        case kFrei0rDouble:
            std::snprintf(text, sizeof text, "%g", param.defaults[0]);
            break;
        case kFrei0rColour:
            std::snprintf(text, sizeof text, "%g:%g:%g", param.defaults[0], param.defaults[1],
                          param.defaults[2]);
            break;
        case kFrei0rPosition:
            std::snprintf(text, sizeof text, "%g:%g", param.defaults[0], param.defaults[1]);
            break;
        default:
            return "(not settable)";
    }
    return text;
}

// Anything outside the four known outcomes reads as "cannot tell".
const char* repeat_text(Frei0rRepeat repeat) {
    switch (repeat) {
        case Frei0rRepeat::Repeatable:
            return "yes";
        case Frei0rRepeat::KeepsHistory:
            return "keeps history (a seek replays from the start)";
        case Frei0rRepeat::Random:
            return "no: a replay will differ";
        case Frei0rRepeat::TooSlow:
            return "cannot tell: over 10 s on the test frames";
        default:
            return "cannot tell";
    }
}

}  // namespace

int list_plugins() {
    Frei0rCatalog catalog = find_frei0r_plugins();
    // No plugins is not an error: the hint is printed and the exit status is still 0.
    if (catalog.plugins.empty()) {
        std::printf(
            "no frei0r plugins found (Debian: apt-get install frei0r-plugins; or set "
            "FREI0R_PATH to their folder)\n");
        return 0;
    }
    int usable = 0;
    for (auto& plugin : catalog.plugins) {
        // A plugin that fails to open is skipped but still counts in the total of the summary
        // line.
        if (!open_frei0r(*plugin)) {
            std::printf("%s: not usable: %s\n\n", plugin->name.c_str(), plugin->error.c_str());
            continue;
        }
        ++usable;
        std::printf("%s: %s, \"%s\" %d.%d by %s\n", plugin->name.c_str(),
                    frei0r_kind_name(plugin->kind), plugin->title.c_str(), plugin->version_major,
                    plugin->version_minor, plugin->author.c_str());
        if (!plugin->explanation.empty()) std::printf("  %s\n", plugin->explanation.c_str());
        for (size_t i = 0; i < plugin->params.size(); ++i) {
            const Frei0rParamDesc& param = plugin->params[i];
            std::printf("  %zu %s (%s, default %s)%s%s\n", i, param.name.c_str(),
                        frei0r_param_type_name(param.type), default_text(param).c_str(),
                        param.explanation.empty() ? "" : ": ", param.explanation.c_str());
        }
        // The 10.0 passed here matches the "over 10 s" that TooSlow prints.
        std::printf("  repeatable: %s\n\n",
                    repeat_text(check_frei0r_repeatable_apart(*plugin, 10.0)));
        // Flushed so each block appears before the next plugin's slow check starts.
        std::fflush(stdout);
    }
    std::printf("%d of %zu plugins usable\n", usable, catalog.plugins.size());
    return 0;
}

}  // namespace quild::app
