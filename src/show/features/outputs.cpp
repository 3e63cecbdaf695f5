// --outputs FILE: the show's picture goes to the outputs the file describes
// (src/output/outputs_file.h): monitors full screen and windows, each with
// the part of the picture it shows, warped by four corners or a mesh, with
// soft edges and a black lift, drawn in software at the output's own size
// from the presented picture (src/output/warp.h). The show's frames never
// change: only what the display shows of them.
//
// With --live, mapping mode (Alt+M) picks an output and a point (a click
// near it on that output, or Tab and [ ]) and moves it (the mouse, or the
// arrow keys: a pixel, ten with Shift); the file is rewritten (through
// FILE.tmp and a rename) half a second after the last move, and when
// mapping mode ends. OSC moves points too: /quild/output/NAME/corner/K X Y
// (K 1-4, clockwise from the top left; on a mesh, its outer corners) and
// /quild/output/NAME/point/K X Y (a mesh's points row by row from 1).
//
// Off screen (--headless, --render), --output NAME sends that output's
// picture to the frames written instead of the show's picture. With
// --pipewire, --output NAME publishes that output's picture, as its window
// shows it, instead of the show's (show/output_tap.h hands it on).
// --output-test NAME shows a grid test card on that output (show/output_card.h).
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame.h"
#include "live/record_writer.h"
#include "output/handles.h"
#include "output/named_output.h"
#include "output/output_map.h"
#include "output/outputs_file.h"
#include "output/outputs_text.h"
#include "output/warp.h"
#include "platform/input.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"
#include "show/output_card.h"
#include "show/output_mapping.h"
#include "show/output_tap.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;
using output::OutputSpec;
using output::Point;
using output::Warp;

constexpr const char* kMappingKey = "Alt+M";
constexpr double kReach = 48;          // output pixels from a point that a click picks it
constexpr int64_t kSaveAfterMs = 500;  // the file is written this long after the last move
constexpr uint32_t kOscMoves = 256;    // OSC moves waiting for the next frame
constexpr int32_t kBigStep = 10;       // an arrow key with Shift

const OptionRow kOptions[] = {
    {"--outputs", nullptr, "FILE",
     "show the picture on the outputs FILE describes: monitors and\n"
     "windows, regions, corners or meshes, soft edges (with --live,\n"
     "Alt+M adjusts them; with --check: check the file as well)",
     [](S& s, V v) { return set_text(s.outputs_file, v); }},
    {"--output", nullptr, "NAME",
     "with --outputs and --dump, --render or --pipewire: write or publish\n"
     "output NAME's picture, warp and soft edges included, instead of the show's",
     [](S& s, V v) { return set_text(s.output_name, v); }},
    {"--output-test", nullptr, "NAME",
     "with --outputs: a grid test card on output NAME instead of the show",
     [](S& s, V v) { return set_text(s.output_test, v); }},
};

const OptionRule kRules[] = {
    {[](const S& s) {
         return (!s.output_name.empty() || !s.output_test.empty()) && s.outputs_file.empty();
     },
     "--output and --output-test name an output of --outputs FILE"},
    {[](const S& s) {
         return !s.output_name.empty() && s.dump_dir.empty() && s.render_file.empty() &&
                s.pipewire_node.empty();
     },
     "--output NAME writes or publishes that output's picture: add --dump DIR, --render FILE "
     "or --pipewire"},
    {[](const S& s) { return !s.outputs_file.empty() && s.depth != 32; },
     "--outputs draws 32-bit pictures: leave out --depth"},
    {[](const S& s) { return !s.outputs_file.empty() && !s.export_web.empty(); },
     "--export-web makes a page of one picture: it takes no --outputs"},
};

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

using output::named_output;
using output::output_names;
using output::read_outputs_file;

platform::OutputWindow window_of(const OutputSpec& outspec) {
    return {outspec.name, outspec.display, outspec.fullscreen, outspec.width, outspec.height};
}

// An output the display shows, and what is drawn on it.
struct Shown {
    int32_t outspec = 0;  // its output in the file
    output::OutputMap map;
    int32_t width = 0;  // its picture's size, once the display has it
    int32_t height = 0;
    bool rebuild = true;      // the whole map is to be built again
    output::PixelBox area{};  // or only this part (a mesh point moved)
};

struct OscMove {
    int32_t output = 0;
    int32_t point = 0;
    float x = 0;
    float y = 0;
};

struct Mapping {
    bool on = false;
    bool overlay_before = false;  // the overlay's state when mapping mode began
    int32_t output = 0;           // the output picked (in the file)
    int32_t point = 0;
    bool dragging = false;
    int32_t pointer_output = -1;  // where the mouse is: an output of the file, or -1
    int32_t pointer_x = -1;
    int32_t pointer_y = -1;
};

class OutputsRun final : public FeatureRun {
  public:
    OutputsRun(Engine& engine, std::string path, std::string text, output::OutputsFile file,
               const std::vector<int32_t>& shown, int32_t named, int32_t test_card)
        : engine_(engine),
          path_(std::move(path)),
          text_(std::move(text)),
          file_(std::move(file)),
          named_(named),
          test_card_(test_card),
          changed_(file_.outputs.size(), 0) {
        for (const int32_t outspec : shown) {
            shown_.emplace_back();
            shown_.back().outspec = outspec;
        }
        for (const OutputSpec& outspec : file_.outputs) {
            mesh_points_.push_back(outspec.warp == Warp::Mesh ? output::point_count(outspec) : 0);
            if (outspec.sampling == output::Sampling::Bilinear) bilinear_ = true;
        }
        if (bilinear_) {
            padded_frame_.resize(output::kPaddedPixels);
            padded_overlay_.resize(output::kPaddedPixels);
        }
        if (test_card_ >= 0) {
            card_.resize(kFramePixels);
            draw_test_card(file_.outputs[size_t(test_card_)], card_.data());
            padded_card_.resize(output::kPaddedPixels);
            output::pad_picture({card_.data(), kFrameWidth}, padded_card_.data());
        }
    }
    ~OutputsRun() override { save(); }

    void present(platform::Display& display, const ShownPicture& picture) override;
    bool message(platform::Message& msg) override;
    bool osc(const char* path, std::span<const float> values) override;
    bool finish(bool) override { return save(); }

  private:
    Shown* shown_of(int32_t outspec);
    void apply_osc_moves();
    void draw(platform::Display& display, int32_t index, const ShownPicture& picture);
    output::SourcePicture source_for(const OutputSpec& outspec, const ShownPicture& picture) const;
    void move(int32_t outspec, int32_t point, Point to);
    bool mapping_key(platform::Message& msg);
    bool mouse(platform::Message& msg);
    void set_mapping(bool on);
    void describe();
    void maybe_save();
    bool save();

    Engine& engine_;
    const std::string path_;
    std::string text_;  // the file as last read or written
    output::OutputsFile file_;
    const int32_t named_;      // the output --output names, or -1
    const int32_t test_card_;  // the output showing the test card, or -1
    std::vector<Shown> shown_;
    std::vector<int32_t> mesh_points_;  // per output: its mesh's points, 0 without (fixed)
    std::vector<uint8_t> changed_;      // per output: points moved since the file was written
    bool bilinear_ = false;
    std::vector<uint32_t> padded_frame_;
    std::vector<uint32_t> padded_overlay_;
    std::vector<uint32_t> card_;
    std::vector<uint32_t> padded_card_;
    Mapping mapping_;
    bool unsaved_ = false;
    std::chrono::steady_clock::time_point moved_at_{};
    bool save_failed_ = false;
    // OSC moves: written by the receiver's thread, read by the engine's.
    std::array<OscMove, kOscMoves> osc_moves_{};
    std::atomic<uint32_t> osc_written_{0};
    std::atomic<uint32_t> osc_read_{0};
};

Shown* OutputsRun::shown_of(int32_t outspec) {
    for (Shown& shown : shown_)
        if (shown.outspec == outspec) return &shown;
    return nullptr;
}

output::SourcePicture OutputsRun::source_for(const OutputSpec& outspec,
                                             const ShownPicture& picture) const {
    const bool bilinear = outspec.sampling == output::Sampling::Bilinear;
    const int32_t index = int32_t(&outspec - file_.outputs.data());
    if (index == test_card_)
        return bilinear ? output::SourcePicture{padded_card_.data(), output::kPaddedPitch}
                        : output::SourcePicture{card_.data(), kFrameWidth};
    if (outspec.overlay && picture.overlay && picture.display_mode == 0) {
        if (bilinear) return {padded_overlay_.data(), output::kPaddedPitch};
        return {reinterpret_cast<const uint32_t*>(picture.surface), picture.pitch / 4};
    }
    if (bilinear) return {padded_frame_.data(), output::kPaddedPitch};
    return {picture.frame, kFrameWidth};
}

void OutputsRun::present(platform::Display& display, const ShownPicture& picture) {
    if (shown_.empty()) return;  // off screen, no output written: nothing to draw
    if (bilinear_) {
        output::pad_picture({picture.frame, kFrameWidth}, padded_frame_.data());
        if (picture.overlay && picture.display_mode == 0)
            output::pad_picture(
                {reinterpret_cast<const uint32_t*>(picture.surface), picture.pitch / 4},
                padded_overlay_.data());
    }
    for (size_t i = 0; i < shown_.size(); ++i) draw(display, int32_t(i), picture);
    // Moves are made in the output's pixels, known once it has been drawn;
    // they show from the next picture on.
    apply_osc_moves();
    maybe_save();
}

void OutputsRun::draw(platform::Display& display, int32_t index, const ShownPicture& picture) {
    platform::OutputPicture out;
    if (!display.lock_output(index, out)) return;
    Shown& shown = shown_[size_t(index)];
    const OutputSpec& outspec = file_.outputs[size_t(shown.outspec)];
    // The map is built when the picture's size is first known, and again
    // after a move (only around a moved mesh point).
    if (shown.width != out.width || shown.height != out.height) {
        shown.width = out.width;
        shown.height = out.height;
        shown.rebuild = true;
    }
    if (shown.rebuild) {
        output::build_map(outspec, out.width, out.height, shown.map);
    } else if (!shown.area.empty()) {
        output::build_map(outspec, out.width, out.height, shown.map, &shown.area);
    }
    shown.rebuild = false;
    shown.area = {};
    output::draw_output(shown.map, source_for(outspec, picture), out.pixels, out.pitch);
    if (mapping_.on &&
        (mapping_.output == shown.outspec || mapping_.pointer_output == shown.outspec)) {
        const bool picked = mapping_.output == shown.outspec;
        const bool pointer = mapping_.pointer_output == shown.outspec;
        output::draw_handles(outspec, output_corners(outspec, out.width, out.height),
                             picked ? mapping_.point : -1, pointer ? mapping_.pointer_x : -1,
                             mapping_.pointer_y, {out.pixels, out.width, out.height, out.pitch});
    }
    if (shown.outspec == named_)
        for (OutputTap* tap : engine_.output_taps) tap->output_drawn(out);
    display.unlock_output(index);
}

void OutputsRun::move(int32_t outspec, int32_t point, Point to) {
    Shown* shown = shown_of(outspec);
    if (shown == nullptr || shown->width == 0) return;  // not drawn (yet): no size to move in
    OutputSpec& moved = file_.outputs[size_t(outspec)];
    const output::PixelBox before =
        output::mesh_point_area(moved, point, shown->width, shown->height);
    if (!move_point(moved, point, to, shown->width, shown->height)) return;
    if (moved.warp == Warp::Mesh) {
        shown->area = output::box_union(
            shown->area, output::box_union(before, output::mesh_point_area(
                                                       moved, point, shown->width, shown->height)));
    } else {
        shown->rebuild = true;
    }
    changed_[size_t(outspec)] = 1;
    unsaved_ = true;
    moved_at_ = std::chrono::steady_clock::now();
    describe();
}

// ---- mapping mode

void OutputsRun::set_mapping(bool on) {
    if (on == mapping_.on) return;
    LiveState& live = engine_.live;
    mapping_.on = on;
    mapping_.dragging = false;
    if (on) {
        // The overlay shows what is picked and the keys.
        mapping_.overlay_before = live.overlay_visible;
        live.overlay_visible = live.overlay_allowed;
        if (shown_of(mapping_.output) == nullptr && !shown_.empty())
            mapping_.output = shown_[0].outspec;
        describe();
    } else {
        live.overlay_visible = mapping_.overlay_before;
        live.mapping[0] = '\0';
        save();
    }
}

void OutputsRun::describe() {
    const OutputSpec& outspec = file_.outputs[size_t(mapping_.output)];
    const Shown* shown = shown_of(mapping_.output);
    const bool mesh = outspec.warp == Warp::Mesh;
    const int32_t width = shown != nullptr ? shown->width : 0;
    const int32_t height = shown != nullptr ? shown->height : 0;
    const Point p = width > 0 ? output_point(outspec, mapping_.point, width, height) : Point{};
    std::snprintf(engine_.live.mapping, sizeof engine_.live.mapping,
                  "MAP %s %s %d/%d at %s,%s  Tab output [ ] point arrows/drag move Esc done%s",
                  outspec.name.c_str(), mesh ? "point" : "corner", mapping_.point + 1,
                  output::point_count(outspec), output::coordinate_text(p.x).c_str(),
                  output::coordinate_text(p.y).c_str(), save_failed_ ? " (NOT SAVED)" : "");
}

bool OutputsRun::mapping_key(platform::Message& msg) {
    using namespace platform;
    const uint32_t key = msg.param & 0xFF;
    const bool alt_m = key == 'M' && (msg.modifiers & kModAlt) != 0;
    if (alt_m) {
        if (msg.kind == MessageKind::KeyDown && !msg.repeat) set_mapping(!mapping_.on);
        return true;
    }
    if (!mapping_.on) return false;
    const bool ours = key == kKeyEscape || key == kKeyTab || key == kKeyLeftBracket ||
                      key == kKeyRightBracket || (key >= kKeyLeft && key <= kKeyDown);
    if (!ours) return false;
    if (msg.kind != MessageKind::KeyDown) return true;
    const bool shift = (msg.modifiers & kModShift) != 0;
    const OutputSpec& outspec = file_.outputs[size_t(mapping_.output)];
    const int32_t points = output::point_count(outspec);
    if (key == kKeyEscape) {
        set_mapping(false);
    } else if (key == kKeyTab) {
        // The next output shown (Shift: the one before).
        size_t at = 0;
        while (at < shown_.size() && shown_[at].outspec != mapping_.output) ++at;
        const size_t n = shown_.size();
        if (n > 0) mapping_.output = shown_[(at + (shift ? n - 1 : 1)) % n].outspec;
        mapping_.point = 0;
    } else if (key == kKeyLeftBracket || key == kKeyRightBracket) {
        mapping_.point = (mapping_.point + (key == kKeyRightBracket ? 1 : points - 1)) % points;
    } else if (const Shown* shown = shown_of(mapping_.output);
               shown != nullptr && shown->width > 0) {
        const int32_t step = shift ? kBigStep : 1;
        Point p = output_point(outspec, mapping_.point, shown->width, shown->height);
        p.x += key == kKeyLeft ? -step : key == kKeyRight ? step : 0;
        p.y += key == kKeyUp ? -step : key == kKeyDown ? step : 0;
        move(mapping_.output, mapping_.point, p);
    }
    describe();
    return true;
}

// The mouse on an output: in mapping mode it picks and drags points;
// otherwise it reads as the picture pixel the output shows there.
bool OutputsRun::mouse(platform::Message& msg) {
    using platform::MessageKind;
    if (msg.output < 0 || size_t(msg.output) >= shown_.size()) return mapping_.on;
    const Shown& shown = shown_[size_t(msg.output)];
    if (!mapping_.on) {
        if (msg.kind == MessageKind::MouseWheel) return false;
        int32_t x = 0, y = 0;
        if (!output::sampled_pixel(shown.map, msg.x, msg.y, x, y)) return true;
        msg.x = x;
        msg.y = y;
        msg.output = -1;
        return false;
    }
    mapping_.pointer_output = shown.outspec;
    mapping_.pointer_x = msg.x;
    mapping_.pointer_y = msg.y;
    const OutputSpec& outspec = file_.outputs[size_t(shown.outspec)];
    if (msg.kind == MessageKind::MouseButtons) {
        const bool held = (msg.param & platform::kButtonLeft) != 0;
        if (held && !mapping_.dragging && shown.width > 0) {
            const int32_t point =
                nearest_point(outspec, shown.width, shown.height, msg.x, msg.y, kReach);
            if (point >= 0) {
                mapping_.output = shown.outspec;
                mapping_.point = point;
                mapping_.dragging = true;
                describe();
            }
        } else if (!held) {
            mapping_.dragging = false;
        }
    } else if (msg.kind == MessageKind::MouseMove && mapping_.dragging &&
               mapping_.output == shown.outspec) {
        move(shown.outspec, mapping_.point, {double(msg.x), double(msg.y)});
    }
    return true;
}

bool OutputsRun::message(platform::Message& msg) {
    using platform::MessageKind;
    if (msg.kind == MessageKind::KeyDown || msg.kind == MessageKind::KeyUp)
        return engine_.live.mapping_key != nullptr && mapping_key(msg);
    return mouse(msg);
}

// ---- OSC

// "/quild/output/NAME/corner/K" or ".../point/K" with X Y.
bool OutputsRun::osc(const char* path, std::span<const float> values) {
    constexpr std::string_view kPrefix = "/quild/output/";
    const std::string_view address = path;
    if (address.rfind(kPrefix, 0) != 0 || values.size() != 2) return false;
    const std::string_view rest = address.substr(kPrefix.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view name = rest.substr(0, slash), what = rest.substr(slash + 1);
    int32_t output = -1;
    for (size_t i = 0; i < file_.outputs.size(); ++i)
        if (file_.outputs[i].name == name) output = int32_t(i);
    if (output < 0) return false;
    const bool corner = what.rfind("corner/", 0) == 0, point = what.rfind("point/", 0) == 0;
    int32_t k = 0;
    if ((!corner && !point) || !parse_number<int32_t>(what.substr(corner ? 7 : 6), k, 1,
                                                      output::kMaxMeshSide * output::kMaxMeshSide))
        return false;
    // The fixed shape of the output: a mesh's points never change in number.
    const int32_t mesh = mesh_points_[size_t(output)];
    int32_t index = k - 1;
    if (corner && mesh > 0) {
        const int32_t columns = file_.outputs[size_t(output)].mesh_columns;
        const int32_t outer[4] = {0, columns - 1, mesh - 1, mesh - columns};
        if (k > 4) return false;
        index = outer[k - 1];
    } else if (index >= (mesh > 0 ? mesh : 4)) {
        return false;
    }
    const uint32_t at = osc_written_.load(std::memory_order_relaxed);
    if (at - osc_read_.load(std::memory_order_acquire) >= kOscMoves) return false;
    osc_moves_[at % kOscMoves] = {output, index, values[0], values[1]};
    osc_written_.store(at + 1, std::memory_order_release);
    return true;
}

void OutputsRun::apply_osc_moves() {
    const uint32_t end = osc_written_.load(std::memory_order_acquire);
    uint32_t at = osc_read_.load(std::memory_order_relaxed);
    for (; at != end; ++at) {
        const OscMove& m = osc_moves_[at % kOscMoves];
        move(m.output, m.point, {double(m.x), double(m.y)});
    }
    osc_read_.store(at, std::memory_order_release);
}

// ---- the file

void OutputsRun::maybe_save() {
    if (!unsaved_ || mapping_.dragging) return;
    const auto quiet = std::chrono::steady_clock::now() - moved_at_;
    if (quiet >= std::chrono::milliseconds(kSaveAfterMs)) save();
}

bool OutputsRun::save() {
    if (!unsaved_) return !save_failed_;
    for (size_t i = 0; i < file_.outputs.size(); ++i)
        if (changed_[i]) text_ = output::with_points(text_, file_.outputs[i]);
    unsaved_ = false;
    std::string error;
    save_failed_ = !write_file_atomically(path_, text_, error);
    if (save_failed_) {
        std::fprintf(stderr, "quild: the moved points are not saved: %s\n", error.c_str());
    } else {
        std::fill(changed_.begin(), changed_.end(), 0);
    }
    // Where each output's lines now are, for the next writing.
    output::OutputsFile written;
    std::vector<std::string> problems;
    if (output::read_outputs(text_, path_, written, problems) &&
        written.outputs.size() == file_.outputs.size()) {
        for (size_t i = 0; i < written.outputs.size(); ++i) {
            OutputSpec& outspec = file_.outputs[i];
            const OutputSpec& now = written.outputs[i];
            outspec.line = now.line;
            outspec.corners_line = now.corners_line;
            outspec.mesh_line = now.mesh_line;
            outspec.mesh_last_line = now.mesh_last_line;
            outspec.last_line = now.last_line;
        }
    }
    if (mapping_.on) describe();
    return !save_failed_;
}

// ---- the entry

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    const RunSettings& settings = start.settings;
    std::string text;
    output::OutputsFile file;
    std::vector<std::string> problems;
    if (!read_outputs_file(settings.outputs_file, text, file, problems)) {
        error = joined_lines(problems);
        return nullptr;
    }
    const int32_t named =
        named_output(file, "--output", settings.output_name, settings.outputs_file, problems);
    const int32_t tested =
        named_output(file, "--output-test", settings.output_test, settings.outputs_file, problems);
    const bool off_screen = start.kind == RunKind::Render || settings.headless;
    // Drawn off screen or published, the named output needs a size of its own.
    int32_t width = 0, height = 0;
    if ((off_screen || !settings.pipewire_node.empty()) && named >= 0)
        output::own_size(file.outputs[size_t(named)], "--output", width, height, problems);
    if (!problems.empty()) {
        error = joined_lines(problems);
        return nullptr;
    }
    // On a display every output shows; off screen only the one written.
    std::vector<int32_t> shown;
    if (!off_screen) {
        for (size_t i = 0; i < file.outputs.size(); ++i) shown.push_back(int32_t(i));
    } else if (named >= 0) {
        shown.push_back(named);
        start.backend.sink_output = 0;
    }
    for (const int32_t i : shown)
        start.backend.outputs.push_back(window_of(file.outputs[size_t(i)]));
    if (!off_screen && settings.live) start.engine.live.mapping_key = kMappingKey;
    return std::make_unique<OutputsRun>(start.engine, settings.outputs_file, std::move(text),
                                        std::move(file), shown, named, tested);
}

void check(Engine&, const RunSettings& settings, CheckReport& report) {
    std::string text;
    output::OutputsFile file;
    std::vector<std::string> problems;
    if (read_outputs_file(settings.outputs_file, text, file, problems)) {
        named_output(file, "--output", settings.output_name, settings.outputs_file, problems);
        named_output(file, "--output-test", settings.output_test, settings.outputs_file, problems);
    }
    for (std::string& line : problems) report.add(std::move(line));
    if (problems.empty())
        report.summary.push_back("outputs: " + settings.outputs_file + ", " +
                                 std::to_string(file.outputs.size()) + " (" + output_names(file) +
                                 ")");
}

}  // namespace

extern const Feature feature_outputs = {
    "outputs", kOptions, kRules, [](const S& s) { return !s.outputs_file.empty(); }, start, check};

}  // namespace quild
