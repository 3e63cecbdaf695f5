/*
 * Reads an outputs file, finds a named output in it and gives the size that output states. Each
 * failure appends one line for the user to `problems`. named_output_size runs the read, the lookup
 * and the size check in that order and stops at the first failure.
 */
#include "output/named_output.h"

#include "core/whole_file.h"
#include "output/outputs_file.h"

namespace quild::output {

bool read_outputs_file(const std::string& path, std::string& text, OutputsFile& file,
                       std::vector<std::string>& problems) {
    // A failed read adds this single line. Lines about the file's contents come from read_outputs.
    if (!read_whole_file(path, text)) {
        problems.push_back(path + ": cannot be read");
        return false;
    }
    return read_outputs(text, path, file, problems);
}

std::string output_names(const OutputsFile& file) {
    std::string names;
    for (const OutputSpec& outspec : file.outputs)
        names += (names.empty() ? "" : ", ") + outspec.name;
    return names;
}

int32_t named_output(const OutputsFile& file, const std::string& option, const std::string& name,
                     const std::string& path, std::vector<std::string>& problems) {
    // An empty name reports nothing here. named_output_size adds its own line for that case.
    if (name.empty()) return -1;
    const int32_t index = find_output(file, name);
    if (index < 0)
        problems.push_back(option + " " + name + ": " + path +
                           " has no output of that name (it has " + output_names(file) + ")");
    return index;
}

bool own_size(const OutputSpec& outspec, const std::string& option, int32_t& width, int32_t& height,
              std::vector<std::string>& problems) {
    width = outspec.width;
    height = outspec.height;
    // A zero or negative width or height means full screen at the monitor's size. Both values are
    // written out even when this returns false.
    if (width > 0 && height > 0) return true;
    problems.push_back(option + " " + outspec.name +
                       ": it is full screen on a monitor of its own size; give the size "
                       "(display " +
                       std::to_string(outspec.display) +
                       " fullscreen 1920x1080) to draw it off screen or publish it");
    return false;
}

bool named_output_size(const std::string& path, const std::string& option, const std::string& name,
                       int32_t& width, int32_t& height, std::vector<std::string>& problems) {
    std::string text;
    OutputsFile file;
    if (!read_outputs_file(path, text, file, problems)) return false;
    const int32_t index = named_output(file, option, name, path, problems);
    if (index < 0) {
        // named_output already reported an unknown name, so only the empty name needs a line here.
        if (name.empty()) problems.push_back(option + ": no output named");
        return false;
    }
    return own_size(file.outputs[size_t(index)], option, width, height, problems);
}

}  // namespace quild::output
