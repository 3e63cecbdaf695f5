// The quild command line.
#pragma once

#include <cstdint>
#include <string>

namespace quild::app {

struct CliOptions {
    bool window = false;
    bool headless = false;
    int32_t fps = 0;       // 0: the default of the chosen mode
    uint64_t frames = 0;   // 0: no limit
    std::string dump_dir;  // headless PNG frames
    uint32_t every = 1;
    std::string render_file;  // offline render to video
    std::string record_file;  // the score with recorded events, written at the end
    std::string data_dir = ".";
    int32_t depth = 32;
    int32_t start_time = -1;  // --start: show time (ms) to begin at
    int32_t end_time = -1;    // --end: show time (ms) to end at
    bool loop = false;        // --loop: begin again at the end
    bool seek_cache = true;   // keep seek snapshots between runs
    std::string cycle_log;    // --cycle-log: headless --loop, one line per cycle
};

enum class CliAction : uint8_t { Run, Help, Version, Bad };

// Reads argv into `options`; on Bad, `error` says what was wrong.
CliAction parse_command_line(int argc, const char* const* argv, CliOptions& options,
                             std::string& error);

extern const char* const kUsage;

}  // namespace quild::app
