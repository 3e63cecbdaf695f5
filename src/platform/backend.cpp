/*
 * Looks a backend up by name, or picks the first interactive one that can run here, walking the
 * list in its given order of preference.
 */
#include "platform/backend.h"

namespace quild::platform {

const Backend* find_backend(std::span<const Backend* const> backends, std::string_view name) {
    for (const Backend* backend : backends) {
        if (backend->name == name) return backend;
    }
    return nullptr;
}

BackendChoice choose_interactive(std::span<const Backend* const> backends) {
    BackendChoice choice;
    for (const Backend* backend : backends) {
        if (!backend->interactive) continue;
        // A backend with no unavailable check counts as able to run; only the first refusal's
        // reason is kept, so later ones never overwrite it.
        const char* reason = backend->unavailable != nullptr ? backend->unavailable() : nullptr;
        if (reason == nullptr) return {backend, nullptr};
        if (choice.reason == nullptr) choice.reason = reason;
    }
    return choice;
}

}  // namespace quild::platform
