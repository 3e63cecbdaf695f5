// The frei0r plugins this machine has: found by file name at start, opened
// (dlopen, the plugin's own init, its info and parameter records) when a show
// or a tool first names one.
//
// A plugin is known as "frei0r." and its file name without ".so". Folders are
// searched in order (FREI0R_PATH, colon-separated, then ~/.frei0r-1/lib,
// /usr/local/lib/frei0r-1 and /usr/lib/frei0r-1, each with its vendor
// subfolders); the first file of a name wins. A folder that does not exist is
// no error, so quild runs the same on a machine without frei0r.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/frei0r/frei0r_abi.h"

namespace quild {

inline constexpr std::string_view kFrei0rPrefix = "frei0r.";

struct Frei0rParamDesc {
    std::string name;
    std::string explanation;
    int32_t type = kFrei0rDouble;
    double defaults[3] = {};  // double and bool: [0]; colour: r, g, b; position: x, y
};

struct Frei0rPlugin {
    std::string name;  // "frei0r.plasma"
    std::string path;
    // Set by open_frei0r.
    bool opened = false;  // open_frei0r has run (usable or not)
    bool usable = false;  // loaded, initialised and of a kind quild hosts
    std::string error;    // why it is not usable
    void* handle = nullptr;
    Frei0rEntryPoints api{};
    std::string title, author, explanation;
    int32_t kind = -1;
    int32_t colour_model = kFrei0rBgra8888;
    int32_t version_major = 0, version_minor = 0;
    std::vector<Frei0rParamDesc> params;
    // Whether its output depends only on its input, time and parameters:
    // -1 not yet known, 0 no (it keeps history or draws its own random
    // numbers), 1 yes. See frei0r_replays_exactly.
    int8_t exact = -1;
};

struct Frei0rCatalog {
    std::vector<std::unique_ptr<Frei0rPlugin>> plugins;  // sorted by name
};

// The folders searched, in order, from the FREI0R_PATH value and the home
// folder (either may be null or empty).
std::vector<std::string> frei0r_folders(const char* frei0r_path, const char* home);

// Lists the plugin files in `folders` (and one level of vendor subfolders);
// opens none of them.
Frei0rCatalog find_frei0r_plugins(const std::vector<std::string>& folders);
// The same for this process's environment; none at all when QUILD_NO_FREI0R
// is set to anything but 0 (a run as on a machine without frei0r).
Frei0rCatalog find_frei0r_plugins();

// The plugin called `name` ("frei0r.x"), or null.
Frei0rPlugin* find_frei0r(const Frei0rCatalog& catalog, std::string_view name);

// Opens the plugin once; true when it is usable. A library that cannot be
// loaded, lacks an entry point, fails its init or is of an unknown kind is
// kept with its error.
bool open_frei0r(Frei0rPlugin& plugin);

// The installed name nearest to `name` (edit distance), or "".
std::string nearest_frei0r(const Frei0rCatalog& catalog, std::string_view name);

// Why `value` cannot be parameter `index` of the (opened) plugin, or "".
std::string frei0r_param_problem(const Frei0rPlugin& plugin, int32_t index, std::string_view value);

// "source", "filter", "mixer2", "mixer3".
const char* frei0r_kind_name(int32_t kind);
// "bool", "double", "color", "position", "string".
const char* frei0r_param_type_name(int32_t type);

}  // namespace quild
