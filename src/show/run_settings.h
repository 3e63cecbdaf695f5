// What one run of quild is asked to do: the settings the command line reads,
// in one plain record that the show builder and its features take. The
// defaults are a plain run: the show in ./quild.dat with
// ./brimwhistle.mp3, full screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/letterbox.h"
#include "sync/timecode.h"

namespace quild {

struct RunSettings {
    // The show
    std::string data_dir = ".";
    std::string soundtrack;   // empty: brimwhistle.mp3 in the data directory
    std::string score_file;   // played instead of the pack's score
    int32_t start_time = -1;  // --start: show time (ms) to begin at
    int32_t end_time = -1;    // --end: show time (ms) to end at
    bool loop = false;        // --loop: begin again at the end
    bool seek_cache = true;   // keep seek snapshots between runs

    // Where it plays
    bool window = false;
    bool headless = false;
    bool realtime = false;  // --headless on the real clock
    // How the picture fills the screen or window, and which monitor shows it.
    platform::ScaleMode scale = platform::ScaleMode::Fit;
    int32_t display = 0;
    bool display_settings_given = false;
    int32_t depth = 32;
    int32_t fps = 0;      // 0: the default of the chosen mode
    uint64_t frames = 0;  // 0: no limit
    bool live = false;    // window keys and mouse play the show

    // What else the run does instead of playing
    bool check = false;                   // --check: list the show's problems and stop
    std::string export_web;               // --export-web DIR: write the show as a web page
    std::string web_build = "build/web";  // where the WebAssembly build is
    std::string render_file;              // offline render to video
    // Render output settings (with --render only).
    int32_t render_width = 640;
    int32_t render_height = 480;
    std::string scale_filter = "nearest";  // nearest or lanczos
    int32_t crf = -1;                      // -1: the encoder's default
    std::string preset;                    // empty: the default
    bool render_settings_given = false;

    // Frames of an off-screen display
    std::string dump_dir;   // headless PNG frames
    uint32_t every = 1;     // with dump_dir: every K-th frame
    std::string cycle_log;  // --cycle-log: headless --loop, one line per cycle
    std::string clip_log;   // --clip-log: the clip frame each deck shows, per presented frame

    // Performance in and out
    std::string record_file;  // the score with recorded events, kept current during the run
    int32_t osc_port = 0;     // 0: no OSC
    std::string osc_bind = "127.0.0.1";
    bool osc_bind_given = false;
    std::string map_file;  // --map: the controller map
    std::string osc_out;   // --osc-out HOST:PORT: where feedback goes; empty: nowhere
    // What the map's sound rules hear: "soundtrack", "none" or an audio
    // input device; empty: the soundtrack when the map has sound rules.
    std::string listen;
    double onset_threshold = 0.3;  // how far a hit must rise for an onset (lower: more onsets)
    bool onset_threshold_given = false;

    // Following and leading other machines
    std::string ltc_in;      // LTC to follow: an audio file or a capture device
    bool mtc_in = false;     // follow MIDI timecode from the MIDI inputs and OSC
    bool link = false;       // follow the Link session on the local network
    bool link_lead = false;  // lead it
    double link_bpm = 120;   // show time in beats: the tempo of the show
    bool link_bpm_given = false;
    int32_t sync_offset = 0;  // ms added to the followed source's time
    bool sync_offset_given = false;
    int32_t freewheel_ms = 1000;  // how long the show runs on after the source went quiet
    bool freewheel_given = false;
    std::string sync_log;  // one line per presented frame
    std::string ltc_out;   // LTC of the show's time: a .wav file or an audio output device
    bool mtc_out = false;  // MIDI timecode of the show's time on the virtual port
    sync::TimecodeRate timecode_rate = sync::TimecodeRate::Fps25;  // of --ltc-out and --mtc-out
    bool timecode_rate_given = false;

    // Sending the picture on (the picture's size, --crf and --preset are the
    // render's settings above)
    std::string stream_url;      // --stream: the live show, encoded, to a server, a port or HLS
    int64_t stream_bitrate = 0;  // --bitrate: bits a second at most; 0: quality alone
    std::string pipewire_node;   // --pipewire [NAME]: the video source node's name; empty: none
    // Outputs for real rooms
    std::string outputs_file;  // --outputs: monitors and windows, warps, soft edges
    std::string output_name;   // --output: the output whose picture --dump or --render writes
    std::string output_test;   // --output-test: the output that shows the test card
};

// What kind of run the settings ask for.
enum class RunKind : uint8_t {
    Play,    // on a display, or headless
    Render,  // to a video file on a virtual clock
    Check,   // load and report, play nothing
    Export,  // write the show as a web page
};

RunKind run_kind(const RunSettings& settings);

// The data pack of the run: quild.dat in the data directory.
std::string pack_path(const RunSettings& settings);
// The soundtrack of the run: the one given, or brimwhistle.mp3 in the data directory.
std::string soundtrack_path(const RunSettings& settings);
// A run on a virtual clock (a render, or headless without --realtime).
bool on_virtual_clock(const RunSettings& settings);

}  // namespace quild
