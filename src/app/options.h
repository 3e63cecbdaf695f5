// The quild command line: one table of options (name, value, help text, how
// the value is read and checked) that the parser and the help text both read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/letterbox.h"
#include "sync/timecode.h"

namespace quild::app {

struct CliOptions {
    bool window = false;
    bool headless = false;
    // How the picture fills the screen or window, and which monitor shows it.
    platform::ScaleMode scale = platform::ScaleMode::Fit;
    int32_t display = 0;
    bool display_settings_given = false;
    int32_t fps = 0;       // 0: the default of the chosen mode
    uint64_t frames = 0;   // 0: no limit
    std::string dump_dir;  // headless PNG frames
    uint32_t every = 1;
    std::string render_file;  // offline render to video
    // Render output settings (with --render only).
    int32_t render_width = 640;
    int32_t render_height = 480;
    std::string scale_filter = "nearest";  // nearest or lanczos
    int32_t crf = -1;                      // -1: the encoder's default
    std::string preset;                    // empty: the default
    bool render_settings_given = false;
    std::string record_file;  // the score with recorded events, kept current during the run
    std::string data_dir = ".";
    std::string soundtrack;  // empty: brimwhistle.mp3 in the data directory
    int32_t depth = 32;
    int32_t start_time = -1;  // --start: show time (ms) to begin at
    int32_t end_time = -1;    // --end: show time (ms) to end at
    bool loop = false;        // --loop: begin again at the end
    bool seek_cache = true;   // keep seek snapshots between runs
    bool check = false;       // --check: list the show's problems and stop
    std::string cycle_log;    // --cycle-log: headless --loop, one line per cycle
    std::string score_file;   // played instead of the pack's score
    bool live = false;        // window keys and mouse play the show
    int32_t osc_port = 0;     // 0: no OSC
    std::string osc_bind = "127.0.0.1";
    bool osc_bind_given = false;
    std::string map_file;     // --map: the controller map
    std::string osc_out;      // --osc-out HOST:PORT: where feedback goes; empty: nowhere
    bool realtime = false;    // --headless on the real clock
    std::string ltc_in;       // LTC to follow: an audio file or a capture device
    bool mtc_in = false;      // follow MIDI timecode from the MIDI inputs and OSC
    int32_t sync_offset = 0;  // ms added to the followed source's time
    bool sync_offset_given = false;
    int32_t freewheel_ms = 1000;  // how long the show runs on after the source went quiet
    bool freewheel_given = false;
    std::string sync_log;    // one line per presented frame
    bool link = false;       // follow the Link session on the local network
    bool link_lead = false;  // lead it: this show's position is the session's phase
    double link_bpm = 120;   // show time in beats: the tempo of the show
    bool link_bpm_given = false;
    std::string ltc_out;   // LTC of the show's time: a .wav file or an audio output device
    bool mtc_out = false;  // MIDI timecode of the show's time on the virtual port
    sync::TimecodeRate timecode_rate = sync::TimecodeRate::Fps25;  // of --ltc-out and --mtc-out
    bool timecode_rate_given = false;
    std::string export_web;               // --export-web DIR: write the show as a web page
    std::string web_build = "build/web";  // where the WebAssembly build is
};

enum class CliAction : uint8_t { Run, Help, Version, ListPlugins, Bad };

struct OptionRow {
    const char* name;   // "--fps"
    const char* alias;  // another spelling, or null
    const char* value;  // what the value is called in the help ("N"); null: a flag
    // The help text; each '\n' starts a line under the first.
    const char* help;
    // Stores the value, or sets the flag (the value is then empty). False
    // refuses the value.
    bool (*apply)(CliOptions& options, std::string_view value);
    // What a refused value's error adds, or null.
    const char* hint = nullptr;
    // Help and Version end the reading of the command line.
    CliAction action = CliAction::Run;
};

// The options in the order the help lists them.
std::span<const OptionRow> option_table();

// Reads argv into `options`; on Bad, `error` says what was wrong.
CliAction parse_command_line(int argc, const char* const* argv, CliOptions& options,
                             std::string& error);

// The help text, made from the table.
const std::string& usage_text();

}  // namespace quild::app
