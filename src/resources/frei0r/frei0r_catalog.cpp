/*
 * Finds frei0r plugin libraries on disk and opens them on demand. frei0r_folders lists the folders
 * in priority order. find_frei0r_plugins scans each folder and its direct subfolders for .so
 * files, keeping the first library seen under each name in a vector sorted by name, which
 * find_frei0r binary-searches. open_frei0r loads a plugin once, binds its entry points and reads
 * its info and parameter descriptions. It marks the plugin usable only when its kind can be
 * hosted, and later calls return that recorded result. nearest_frei0r and frei0r_param_problem
 * build messages for a misspelt name or a bad parameter.
 */
#include "resources/frei0r/frei0r_catalog.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/edit_distance.h"
#include "resources/frei0r/frei0r_instance.h"
#include "resources/frei0r/plugin_slot.h"

namespace quild {
namespace {

namespace fs = std::filesystem;

// A listed folder has depth 0. Only its direct subfolders are scanned, at depth 1, and theirs are
// not.
void add_folder(Frei0rCatalog& catalog, const fs::path& folder, int depth) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A missing or unreadable folder adds nothing and is not an error.
    if (error) return;
    std::vector<fs::path> subfolders;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::path& path = it->path();
        if (it->is_directory(error)) {
            // Subfolders are scanned after all of this folder's files, so a file here wins over
            // one of the same name below it.
            if (depth == 0) subfolders.push_back(path);
            continue;
        }
        if (path.extension() != ".so") continue;
        std::string name = std::string(kFrei0rPrefix) + path.stem().string();
        // Folders are scanned in priority order, so the first library of a name is kept and later
        // ones are skipped.
        if (find_frei0r(catalog, name) != nullptr) continue;  // an earlier folder has it
        auto plugin = std::make_unique<Frei0rPlugin>();
        plugin->name = std::move(name);
        plugin->path = path.string();
        // Inserting at the lower bound keeps plugins sorted by name, which find_frei0r's binary
        // search needs.
        const auto at =
            std::lower_bound(catalog.plugins.begin(), catalog.plugins.end(), plugin->name,
                             [](const std::unique_ptr<Frei0rPlugin>& p, const std::string& n) {
                                 return p->name < n;
                             });
        catalog.plugins.insert(at, std::move(plugin));
    }
    // Sorting makes the choice between same-named libraries in two subfolders independent of the
    // order in which the directory lists them.
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& sub : subfolders) add_folder(catalog, sub, depth + 1);
}

template <typename F>
bool symbol(void* handle, const char* name, F& out) {
    // dlsym gives null for an absent symbol, and the result reports whether the symbol was found.
    out = reinterpret_cast<F>(dlsym(handle, name));
    return out != nullptr;
}

std::string text_or_empty(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

std::vector<std::string> frei0r_folders(const char* frei0r_path, const char* home) {
    std::vector<std::string> folders;
    // A null FREI0R_PATH counts as empty, so only the fixed folders follow.
    std::string_view path = frei0r_path == nullptr ? std::string_view() : frei0r_path;
    while (!path.empty()) {
        const size_t colon = path.find(':');
        const std::string_view folder = path.substr(0, colon);
        // Empty parts are skipped: "a::b:" gives "a" and "b".
        if (!folder.empty()) folders.emplace_back(folder);
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    // The home folder comes after FREI0R_PATH's folders, and only when HOME is set and non-empty.
    // The two system folders come last and so take the lowest priority.
    if (home != nullptr && home[0] != '\0') folders.push_back(std::string(home) + "/.frei0r-1/lib");
    folders.emplace_back("/usr/local/lib/frei0r-1");
    folders.emplace_back("/usr/lib/frei0r-1");
    return folders;
}

Frei0rCatalog find_frei0r_plugins(const std::vector<std::string>& folders) {
    Frei0rCatalog catalog;
    for (const std::string& folder : folders) add_folder(catalog, folder, 0);
    return catalog;
}

Frei0rCatalog find_frei0r_plugins() {
    const char* off = std::getenv("QUILD_NO_FREI0R");
    // Any value that is non-empty and does not start with '0' turns plugins off: "1" gives an
    // empty catalog, while "0" does not.
    if (off != nullptr && off[0] != '\0' && off[0] != '0') return {};
    return find_frei0r_plugins(frei0r_folders(std::getenv("FREI0R_PATH"), std::getenv("HOME")));
}

Frei0rPlugin* find_frei0r(const Frei0rCatalog& catalog, std::string_view name) {
    const auto at = std::lower_bound(
        catalog.plugins.begin(), catalog.plugins.end(), name,
        [](const std::unique_ptr<Frei0rPlugin>& p, std::string_view n) { return p->name < n; });
    // lower_bound gives the first name not less than `name`, and it counts as a match only when
    // equal.
    if (at == catalog.plugins.end() || (*at)->name != name) return nullptr;
    return at->get();
}

bool open_frei0r(Frei0rPlugin& plugin) {
    // The first call does all the work and records the outcome in opened, usable and error. Later
    // calls return usable without loading again.
    if (plugin.opened) return plugin.usable;
    plugin.opened = true;
    // RTLD_NOW resolves all of the library's symbols now, so a missing dependency fails here.
    // RTLD_LOCAL keeps its symbols from libraries loaded later.
    plugin.handle = dlopen(plugin.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin.handle == nullptr) {
        const char* why = dlerror();
        plugin.error =
            "cannot load " + plugin.path + (why != nullptr ? ": " + std::string(why) : "");
        return false;
    }
    Frei0rEntryPoints& api = plugin.api;
    void* h = plugin.handle;
    // These seven entry points are required, and lacking any one makes the plugin unusable.
    if (!symbol(h, "f0r_init", api.init) ||
        !symbol(h, "f0r_get_plugin_info", api.get_plugin_info) ||
        !symbol(h, "f0r_get_param_info", api.get_param_info) ||
        !symbol(h, "f0r_construct", api.construct) || !symbol(h, "f0r_destruct", api.destruct) ||
        !symbol(h, "f0r_set_param_value", api.set_param_value) ||
        !symbol(h, "f0r_get_param_value", api.get_param_value)) {
        plugin.error = plugin.path + " lacks a frei0r entry point";
        return false;
    }
    // deinit, update and update2 are optional and stay null when absent. The kind check below
    // decides which update a plugin needs.
    symbol(h, "f0r_deinit", api.deinit);
    symbol(h, "f0r_update", api.update);
    symbol(h, "f0r_update2", api.update2);
    // init runs before any other entry point is called, and a zero return means failure.
    if (api.init() == 0) {
        plugin.error = plugin.name + ": the plugin's init failed";
        return false;
    }
    Frei0rPluginInfo info{};
    api.get_plugin_info(&info);
    plugin.title = text_or_empty(info.name);
    plugin.author = text_or_empty(info.author);
    plugin.explanation = text_or_empty(info.explanation);
    plugin.kind = info.plugin_type;
    plugin.colour_model = info.color_model;
    plugin.version_major = info.major_version;
    plugin.version_minor = info.minor_version;
    // A negative count reads as 0 and one above 256 as 256, which bounds the loop on what the
    // plugin reports.
    const int32_t count = std::clamp(info.num_params, 0, 256);
    for (int32_t i = 0; i < count; ++i) {
        Frei0rParamInfo pi{};
        api.get_param_info(&pi, i);
        Frei0rParamDesc desc;
        desc.name = text_or_empty(pi.name);
        desc.explanation = text_or_empty(pi.explanation);
        desc.type = pi.type;
        plugin.params.push_back(std::move(desc));
    }
    const bool kind_known = plugin.kind == kFrei0rFilter || plugin.kind == kFrei0rSource ||
                            plugin.kind == kFrei0rMixer2;
    // Filters and sources may use either update or update2, while a two-input mixer must have
    // update2. Three-input mixers and unknown kinds fail kind_known.
    const bool can_update = plugin.kind == kFrei0rFilter || plugin.kind == kFrei0rSource
                                ? api.update != nullptr || api.update2 != nullptr
                                : api.update2 != nullptr;
    if (!kind_known || !can_update) {
        plugin.error = plugin.name + ": a " + frei0r_kind_name(plugin.kind) +
                       " plugin, which quild does not host (sources, filters and two-input mixers)";
        return false;
    }
    plugin.usable = true;
    // Runs only once the plugin is usable and its params are filled in.
    read_frei0r_defaults(plugin);
    return true;
}

std::string nearest_frei0r(const Frei0rCatalog& catalog, std::string_view name) {
    std::string best;
    size_t best_distance = SIZE_MAX;
    for (const auto& plugin : catalog.plugins) {
        const size_t d = edit_distance(name, plugin->name);
        // Strict less-than keeps the first of equal distances, which in the sorted catalog is the
        // alphabetically first name. An empty catalog gives an empty string.
        if (d < best_distance) {
            best_distance = d;
            best = plugin->name;
        }
    }
    return best;
}

std::string frei0r_param_problem(const Frei0rPlugin& plugin, int32_t index,
                                 std::string_view value) {
    // An empty result means the value can be set. The checks run in order: any parameters at all,
    // index in range, index within the first kSlotParams, the value's form, then the colour range.
    if (plugin.params.empty()) return plugin.name + " has no parameters";
    if (index < 0 || size_t(index) >= plugin.params.size())
        return plugin.name + " has " + std::to_string(plugin.params.size()) + " parameters (0-" +
               std::to_string(int64_t(plugin.params.size()) - 1) + "), not " +
               std::to_string(index);
    if (index >= kSlotParams)
        return "quild sets the first " + std::to_string(kSlotParams) + " parameters of a plugin";
    const Frei0rParamDesc& param = plugin.params[size_t(index)];
    double v[3];
    if (!parse_param_value(param.type, value, v)) {
        const char* form = param.type == kFrei0rColour     ? "R:G:B with each 0..1"
                           : param.type == kFrei0rPosition ? "X:Y"
                           : param.type == kFrei0rString   ? "nothing quild can set (a string)"
                                                           : "a number";
        return plugin.name + " parameter " + std::to_string(index) + " (\"" + param.name + "\", " +
               frei0r_param_type_name(param.type) + ") takes " + form + ", not \"" +
               std::string(value) + "\"";
    }
    // A colour that parses still needs every component within 0..1, so "1:0.5:2" is refused.
    if (param.type == kFrei0rColour)
        for (double component : v)
            if (component < 0 || component > 1)
                return plugin.name + " parameter " + std::to_string(index) + " (\"" + param.name +
                       "\") is a colour R:G:B with each 0..1, not \"" + std::string(value) + "\"";
    return {};
}

const char* frei0r_kind_name(int32_t kind) {
    // Used in messages; any value other than the four kinds reads "unknown".
    switch (kind) {
        case kFrei0rFilter:
            return "filter";
        case kFrei0rSource:
            return "source";
        case kFrei0rMixer2:
            return "mixer2";
        case kFrei0rMixer3:
            return "mixer3";
        default:
            return "unknown";
    }
}

const char* frei0r_param_type_name(int32_t type) {
    switch (type) {
        case kFrei0rBool:
            return "bool";
        case kFrei0rDouble:
            return "double";
        case kFrei0rColour:
            return "color";
        case kFrei0rPosition:
            return "position";
        case kFrei0rString:
            return "string";
        default:
            return "unknown";
    }
}

}  // namespace quild
