// frei0r plugins on the decks, in filter chains and as transitions, run with
// Debian's frei0r-plugins; each test that needs a plugin skips with a line
// saying so where it is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/load_status.h"
#include "effect_api/effect_instance.h"
#include "effect_api/image_cache.h"
#include "effects/effects.h"
#include "events/score_check.h"
#include "platform/headless/headless_platform.h"
#include "resources/frei0r/frei0r_catalog.h"
#include "resources/frei0r/frei0r_instance.h"
#include "resources/frei0r/plugin_slot.h"
#include "resources/pack.h"
#include "shell/run.h"
#include "show/engine.h"
#include "show/show_state.h"
#include "showkit/reference_run.h"

namespace quild {
namespace {

// Keeps the frames presented at the show times asked for.
class FrameKeeper : public platform::FrameSink {
  public:
    // Keeps a pointer to the engine so that each presented frame can be labelled with the show
    // time it was drawn at.
    FrameKeeper(const Engine* engine, std::vector<int32_t> times)
        : engine_(engine), times_(std::move(times)) {}
    bool frame(const uint8_t* pixels, int32_t pitch, int32_t, uint64_t) override {
        // Frames presented before the clock starts are skipped.
        if (!engine_->clock.started) return true;
        const int32_t t = engine_->clock.show_time;
        if (std::find(times_.begin(), times_.end(), t) == times_.end()) return true;
        // A time presented twice keeps only its last frame, because the map entry is overwritten.
        std::vector<uint32_t>& frame = frames[t];
        frame.resize(kFramePixels);
        // Rows are copied one at a time because the pitch is in bytes and may be wider than a row
        // of 640 pixels.
        for (int32_t y = 0; y < kFrameHeight; ++y)
            std::memcpy(frame.data() + size_t(y) * kFrameWidth, pixels + size_t(y) * size_t(pitch),
                        kFrameWidth * sizeof(uint32_t));
        return true;
    }
    std::map<int32_t, std::vector<uint32_t>> frames;

  private:
    const Engine* engine_;
    std::vector<int32_t> times_;
};

// status is what run_show returned (the tests expect 0); frames maps each kept show time to its
// 640 x 480 frame.
struct ScoreRun {
    int status = 0;
    std::map<int32_t, std::vector<uint32_t>> frames;
};

// The default show's pack with `score` (the lines after "start" at 0),
// headless at 50 frames a second, keeping the frames at `times` (ms).
ScoreRun run_score(const std::string& score, std::vector<int32_t> times, int32_t start = -1) {
    const std::string& show = testing::default_show_dir();
    // The process id keeps the score files of runs in parallel processes apart in the shared temp
    // folder.
    const std::string path =
        ::testing::TempDir() + "frei0r_score_" + std::to_string(getpid()) + ".txt";
    // Every score starts at 0 and ends at 2 s, so the given lines and the kept times must fall
    // within those two seconds.
    std::ofstream(path) << "00:00:00.000,start\n" << score << "00:00:02.000,end\n";
    auto engine = std::make_unique<Engine>();
    engine->pack.path = show + "/quild.dat";
    FrameKeeper keeper(engine.get(), std::move(times));
    platform::HeadlessOptions headless;
    headless.fps = testing::kReferenceFps;
    headless.sink = &keeper;
    platform::HeadlessPlatform platform(headless);
    ShowOptions options;
    options.soundtrack = show + "/none.mp3";
    options.score_file = path;
    // Left at -1 for every run except the one that starts at 1.2 s.
    options.start_time = start;
    ScoreRun run;
    run.status = run_show(*engine, platform, options);
    run.frames = std::move(keeper.frames);
    // The score file is removed once run_show returns, whatever status it gave.
    std::remove(path.c_str());
    return run;
}

// The plugin called `name`, opened, or null (the test then skips).
Frei0rPlugin* installed(Frei0rCatalog& catalog, const char* name) {
    Frei0rPlugin* plugin = find_frei0r(catalog, name);
    // A plugin that is in the catalog but cannot be opened counts as absent.
    return plugin != nullptr && open_frei0r(*plugin) ? plugin : nullptr;
}

// Declares <name>_plugin for the rest of the test and skips the test when that plugin is missing;
// the if has no braces, so the caller's semicolon ends the skip statement.
#define NEED_PLUGIN(catalog, name)                                     \
    Frei0rPlugin* name##_plugin = installed(catalog, "frei0r." #name); \
    if (name##_plugin == nullptr)                                      \
    GTEST_SKIP() << "frei0r." #name " is not installed (Debian package frei0r-plugins)"

// Drops the top byte, so comparisons look only at the three colour channels.
uint32_t rgb(uint32_t p) {
    return p & 0xFFFFFFu;
}

TEST(Frei0r, InvertFilterInvertsEveryChannelOfTheDeck) {
    Frei0rCatalog catalog = find_frei0r_plugins();
    NEED_PLUGIN(catalog, invert0r);
    const std::vector<int32_t> times = {500, 1500};
    const std::string deck = "00:00:00.000,effect,down,quild_tv\n";
    const ScoreRun plain = run_score(deck, times);
    // The same deck runs twice, once bare and once with the invert filter, and frames at equal
    // times are compared.
    const ScoreRun filtered = run_score(deck + "00:00:00.000,filter,down,frei0r.invert0r\n", times);
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(filtered.status, 0);
    for (int32_t t : times) {
        ASSERT_EQ(plain.frames.count(t), 1u) << t;
        ASSERT_EQ(filtered.frames.count(t), 1u) << t;
        const auto& a = plain.frames.at(t);
        const auto& b = filtered.frames.at(t);
        size_t bad = 0;
        // bad holds the index of the first differing pixel plus one, so 0 means every pixel
        // matched, and the loop stops at the first miss.
        for (size_t i = 0; i < kFramePixels && bad == 0; ++i)
            if (rgb(b[i]) != (rgb(a[i]) ^ 0xFFFFFFu)) bad = i + 1;
        EXPECT_EQ(bad, 0u) << "time " << t << ", first differing pixel " << bad - 1;
    }
    // "none" empties the chain again.
    const ScoreRun cleared = run_score(deck +
                                           "00:00:00.000,filter,down,frei0r.invert0r\n"
                                           "00:00:01.000,filter,down,none\n",
                                       times);
    // From 1 s the filter is gone, so the frame at 1.5 s equals the bare run's frame.
    EXPECT_EQ(cleared.frames.at(1500), plain.frames.at(1500));
}

// What a fresh instance of `plugin` gives at `seconds` with its defaults and
// the parameters of `slot`.
std::vector<uint32_t> plugin_frame(Frei0rPlugin& plugin, double seconds, const uint32_t* in1,
                                   const uint32_t* in2, const PluginSlot& slot = {}) {
    // A fresh instance on each call, so no state from an earlier run can leak into the expected
    // frame.
    Frei0rInstance instance;
    EXPECT_TRUE(instance.make(plugin));
    instance.apply(slot);
    std::vector<uint32_t> out(kFramePixels);
    instance.run(seconds, in1, in2, out.data());
    return out;
}

TEST(Frei0r, SourceOnADeckIsThePluginsOwnOutputAtTheShowTime) {
    Frei0rCatalog catalog = find_frei0r_plugins();
    NEED_PLUGIN(catalog, lissajous0r);
    const ScoreRun run = run_score(
        "00:00:00.000,effect,down,frei0r.lissajous0r\n"
        "00:00:00.500,param,down,0,0.25\n",
        {400, 1200});
    ASSERT_EQ(run.status, 0);
    PluginSlot slot;
    set_slot_name(slot, "frei0r.lissajous0r");
    // The param line comes at 0.5 s, so the frame at 0.4 s uses the plugin's defaults and the
    // frame at 1.2 s has parameter 0 at 0.25.
    EXPECT_EQ(run.frames.at(400), plugin_frame(*lissajous0r_plugin, 0.4, nullptr, nullptr, slot));
    slot.values[0][0] = 0.25;
    // set is a bit mask of the parameters that have been given values; bit 0 marks parameter 0,
    // and in the snapshot test parameter 1 likewise gives 2.
    slot.set = 1;
    EXPECT_EQ(run.frames.at(1200), plugin_frame(*lissajous0r_plugin, 1.2, nullptr, nullptr, slot));
}

TEST(Frei0r, MixerTransitionBlendsItsOutputOverTheDownDeckByTheFader) {
    Frei0rCatalog catalog = find_frei0r_plugins();
    NEED_PLUGIN(catalog, multiply);
    NEED_PLUGIN(catalog, lissajous0r);
    NEED_PLUGIN(catalog, onecol0r);
    const ScoreRun run = run_score(
        "00:00:00.000,effect,down,frei0r.lissajous0r\n"
        "00:00:00.000,effect,up,frei0r.onecol0r\n"
        "00:00:00.000,param,up,0,0.5:0.25:1\n"
        "00:00:00.000,fader,frei0r.multiply\n"
        "00:00:00.000,value,cross_fade,0\n"
        "00:00:00.600,value,cross_fade,255\n"
        "00:00:01.200,value,cross_fade,100\n",
        {400, 1000, 1600});
    ASSERT_EQ(run.status, 0);
    PluginSlot colour;
    set_slot_name(colour, "frei0r.onecol0r");
    colour.values[0][0] = 0.5, colour.values[0][1] = 0.25, colour.values[0][2] = 1;
    colour.set = 1;
    // The fader is 0 from the start, 255 from 0.6 s and 100 from 1.2 s, so the kept times see 0,
    // 255 and 100.
    for (int32_t t : {400, 1000, 1600}) {
        const double s = t / 1000.0;
        const auto down = plugin_frame(*lissajous0r_plugin, s, nullptr, nullptr);
        const auto up = plugin_frame(*onecol0r_plugin, s, nullptr, nullptr, colour);
        // The mixer's expected output is built from the two decks' expected frames and is then
        // blended over the down deck.
        const auto mixed = plugin_frame(*multiply_plugin, s, down.data(), up.data());
        const uint32_t f = t == 400 ? 0 : t == 1000 ? 255 : 100;
        const auto& got = run.frames.at(t);
        size_t bad = 0;
        for (size_t i = 0; i < kFramePixels && bad == 0; ++i) {
            uint32_t want = 0;
            for (uint32_t shift = 0; shift < 24; shift += 8) {
                const uint32_t d = (down[i] >> shift) & 0xFF, m = (mixed[i] >> shift) & 0xFF;
                // Each channel is a rounded mix of the mixer output m and the down deck d; with m
                // 200, d 100 and fader 100, (20000 + 15500 + 127) / 255 = 139, while fader 0 gives
                // d and fader 255 gives m.
                want |= ((m * f + d * (255 - f) + 127) / 255) << shift;
            }
            if (rgb(got[i]) != want) bad = i + 1;
        }
        EXPECT_EQ(bad, 0u) << "fader " << f << ", first differing pixel " << bad - 1;
    }
}

// Filters and mixers are entries on the effect contract: bound to a slot by
// name and kind, drawing from FrameContext::sources, and passing their first
// picture through when the plugin cannot run.
TEST(Frei0r, FilterAndMixerEntriesDrawFromTheirSources) {
    Frei0rCatalog catalog = find_frei0r_plugins();
    NEED_PLUGIN(catalog, invert0r);
    NEED_PLUGIN(catalog, multiply);
    // An empty pack and cache are enough for these two entries, which the test feeds directly
    // through frame.sources.
    Pack pack;
    LoadStatus status;
    ImageCache images;
    const LoadContext load{pack, status, images, "frei0r.", &catalog};
    std::vector<uint32_t> down(kFramePixels), up(kFramePixels);
    for (size_t i = 0; i < kFramePixels; ++i) {
        // Two different multiplicative patterns give the pixels of each input widely varying
        // colours, masked to 24 bits.
        down[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
        up[i] = uint32_t(i * 40503u + 77) & 0xFFFFFFu;
    }
    struct Case {
        const EffectEntry* entry;
        const char* name;
        const char* other_kind;  // installed, but not of the entry's kind
        Frei0rPlugin* plugin;
    };
    const Case cases[] = {
        {&frei0r_filter_entry(), "frei0r.invert0r", "frei0r.multiply", invert0r_plugin},
        {&frei0r_mixer_entry(), "frei0r.multiply", "frei0r.invert0r", multiply_plugin},
    };
    for (const Case& c : cases) {
        EffectInstance instance(*c.entry);
        c.entry->load(instance.data(), load);
        // Only a two-input mixer gets the up picture; a filter sees null as its second source.
        const bool mixer = c.plugin->kind == kFrei0rMixer2;
        const uint32_t* in2 = mixer ? up.data() : nullptr;
        auto render = [&](PluginSlot& slot, int32_t show_time) {
            Rng rng;
            // The output starts at 0xABCDEF so that pixels the render leaves untouched do not pass
            // as black.
            std::vector<uint32_t> out(kFramePixels, 0xABCDEFu);
            FrameContext frame{.target = out.data(),
                               .rng = rng,
                               .show_time = show_time,
                               .scratch = {},
                               .grey_scratch = {}};
            frame.state = &slot;
            frame.sources[0] = down.data();
            frame.sources[1] = in2;
            c.entry->call(kMsgRender, instance.data(), frame);
            return out;
        };
        const std::string_view other(c.other_kind);
        PluginSlot refused;
        // A plugin of the wrong kind is refused and leaves the slot's name empty.
        EXPECT_FALSE(c.entry->bind(instance.data(), &refused, other.data(), other.size()));
        EXPECT_EQ(slot_name(refused), "") << c.name;

        PluginSlot slot;
        const std::string_view name(c.name);
        ASSERT_TRUE(c.entry->bind(instance.data(), &slot, name.data(), name.size()));
        EXPECT_EQ(slot_name(slot), name);
        // The bound slot's render must equal a direct run of the plugin at 0.7 s with default
        // parameters on the same inputs.
        EXPECT_EQ(render(slot, 700), plugin_frame(*c.plugin, 0.7, down.data(), in2)) << c.name;
        // Bound again by the same name, the slot keeps its parameters.
        slot.set = 1;
        ASSERT_TRUE(c.entry->bind(instance.data(), &slot, name.data(), name.size()));
        EXPECT_EQ(slot.set, 1u) << c.name;

        PluginSlot missing;
        set_slot_name(missing, "frei0r.not_installed");
        // With a named but absent plugin, the entry passes its first source through unchanged.
        EXPECT_EQ(render(missing, 700), down) << c.name;
    }
}

TEST(Frei0r, StartingLaterGivesTheFramesOfARunFromTheStart) {
    Frei0rCatalog catalog = find_frei0r_plugins();
    NEED_PLUGIN(catalog, pixeliz0r);
    NEED_PLUGIN(catalog, lissajous0r);
    const std::string score =
        "00:00:00.000,effect,down,frei0r.lissajous0r\n"
        "00:00:00.000,effect,up,quild_tv\n"
        "00:00:00.200,filter,up,frei0r.pixeliz0r\n"
        "00:00:00.300,param,up1,0,0.1\n"
        "00:00:00.400,value,cross_fade,120\n";
    // Both runs keep the same times; the later run starts at 1.2 s, after the filter, the param on
    // the up deck's first filter and the fade value have all been set by earlier lines.
    const ScoreRun whole = run_score(score, {1300, 1700});
    const ScoreRun later = run_score(score, {1300, 1700}, 1200);
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(later.status, 0);
    for (int32_t t : {1300, 1700}) EXPECT_EQ(later.frames.at(t), whole.frames.at(t)) << t;
}

TEST(Frei0r, SnapshotsKeepTheChainsAndTheFadersMixer) {
    Frei0rCatalog catalog = find_frei0r_plugins();
    NEED_PLUGIN(catalog, pixeliz0r);
    auto engine = std::make_unique<Engine>();
    // Frames are allocated first, and the catalog is attached so that filters can be looked up by
    // name.
    allocate_frames(*engine);
    engine->mixer.plugins = &catalog;
    ASSERT_EQ(add_filter(engine->mixer, 1, "frei0r.pixeliz0r"), "");
    // "up1" names the first filter of the up deck, which is chain 1 here.
    PluginSlot* slot = plugin_target(engine->mixer, "up1");
    ASSERT_NE(slot, nullptr);
    // Setting parameter 1 records bit 1 in the slot's set mask, which the restore must bring back
    // as 2.
    ASSERT_EQ(set_plugin_param(&catalog, *slot, 1, "0.125"), "");
    // The fader's name is set directly, with no lookup of the plugin.
    set_slot_name(engine->mixer.plugin_choices.fader, "frei0r.screen");
    const std::vector<uint8_t> saved = save_show_state(*engine);
    // The chain and the fader are cleared before the restore, so the checks below can pass only if
    // the saved state brings them back.
    clear_filters(engine->mixer, 1);
    engine->mixer.plugin_choices.fader = PluginSlot{};
    ASSERT_TRUE(restore_show_state(*engine, saved.data(), saved.size()));
    const PluginChoices& choices = engine->mixer.plugin_choices;
    EXPECT_EQ(choices.chains[1].count, 1);
    EXPECT_EQ(slot_name(choices.chains[1].filters[0]), "frei0r.pixeliz0r");
    EXPECT_EQ(choices.chains[1].filters[0].set, 2u);
    EXPECT_EQ(choices.chains[1].filters[0].values[1][0], 0.125);
    EXPECT_EQ(slot_name(choices.fader), "frei0r.screen");
}

TEST(Frei0r, CheckerNamesBadPluginsTargetsIndicesAndValues) {
    Frei0rCatalog catalog = find_frei0r_plugins();
    NEED_PLUGIN(catalog, invert0r);
    NEED_PLUGIN(catalog, plasma);
    NEED_PLUGIN(catalog, multiply);
    ScoreNames names;
    names.effects = {"quild"};
    names.transitions = {"cross"};
    names.plugins = &catalog;
    const struct {
        const char* lines;  // after a start line
        const char* problem;
    } cases[] = {
        {"effect,down,frei0r.plasmma",
         "unknown frei0r plugin \"frei0r.plasmma\" (did you mean \"frei0r.plasma\"?)"},
        {"effect,down,frei0r.invert0r",
         "frei0r.invert0r is a filter plugin; \"effect\" takes a source"},
        {"filter,down,frei0r.plasma",
         "frei0r.plasma is a source plugin; \"filter\" takes a filter"},
        {"fader,frei0r.invert0r", "frei0r.invert0r is a filter plugin; \"fader\" takes a mixer2"},
        {"param,down,0,0.5", "\"param,down\": no frei0r plugin or clip is there at this point"},
        {"param,sideways,0,0.5", "unknown param target \"sideways\""},
        {"filter,down,frei0r.invert0r\n00:00:00.000,param,down1,0,1",
         "frei0r.invert0r has no parameters"},
        {"effect,down,frei0r.plasma\n00:00:00.000,param,down,99,0.5",
         "frei0r.plasma has 6 parameters (0-5), not 99"},
        {"effect,down,frei0r.plasma\n00:00:00.000,param,down,0,loud",
         "takes a number, not \"loud\""},
        {"filter,up,frei0r.invert0r\n00:00:00.000,filter,up,frei0r.invert0r\n00:00:00.000,filter,"
         "up,"
         "frei0r.invert0r\n00:00:00.000,filter,up,frei0r.invert0r\n00:00:00.000,filter,up,frei0r."
         "invert0r",
         "the up deck already has 4 filters"},
    };
    for (const auto& c : cases) {
        std::string text = "00:00:00.000,start\n";
        std::string lines = c.lines;
        // Each case's lines sit between a start at 0 and an end at 1 s; any extra lines in a case
        // carry their own time stamps.
        text += "00:00:00.000," + lines + "\n00:00:01.000,end\n";
        std::vector<ScoreProblem> problems;
        ScoreSummary summary;
        check_score(text, names, problems, summary);
        std::string all;
        for (const ScoreProblem& p : problems) all += p.text + "\n";
        // Only a substring of the joined problem texts is matched, so other problems in the same
        // score do not fail the case.
        EXPECT_NE(all.find(c.problem), std::string::npos) << c.lines << "\ngot:\n" << all;
    }
    // A sound score has none.
    std::vector<ScoreProblem> problems;
    ScoreSummary summary;
    // This score must raise no problems, and its summary counts three distinct plugins: plasma,
    // invert0r and multiply.
    check_score(
        "00:00:00.000,start\n00:00:00.000,effect,down,frei0r.plasma\n"
        "00:00:00.000,param,down,1,0.5\n00:00:00.000,filter,downup,frei0r.invert0r\n"
        "00:00:00.000,fader,frei0r.multiply\n00:00:01.000,end\n",
        names, problems, summary);
    for (const ScoreProblem& p : problems) ADD_FAILURE() << p.text;
    EXPECT_EQ(summary.plugins.size(), 3u);
}

TEST(Frei0r, ParameterValuesAreReadByTheirType) {
    const struct {
        int32_t type;
        const char* text;
        bool ok;
        double v[3];
    } cases[] = {
        {kFrei0rDouble, "0.25", true, {0.25}},
        {kFrei0rDouble, "-1e-2", true, {-0.01}},
        {kFrei0rBool, "1", true, {1}},
        {kFrei0rDouble, "", false, {}},
        {kFrei0rDouble, "0.5x", false, {}},
        {kFrei0rDouble, "nan", false, {}},
        {kFrei0rColour, "1:0.5:0", true, {1, 0.5, 0}},
        {kFrei0rColour, "1:0.5", false, {}},
        {kFrei0rColour, "1:0.5:0:1", false, {}},
        {kFrei0rPosition, "0.1:0.9", true, {0.1, 0.9}},
        {kFrei0rPosition, "0.1", false, {}},
        {kFrei0rString, "text", false, {}},
    };
    for (const auto& c : cases) {
        // Prefilled with 7 so that values the parse leaves untouched would show; only as many
        // values as the type carries are checked: three for a colour, two for a position, one
        // otherwise.
        double v[3] = {7, 7, 7};
        EXPECT_EQ(parse_param_value(c.type, c.text, v), c.ok) << c.text;
        if (!c.ok) continue;
        const int count = c.type == kFrei0rColour ? 3 : c.type == kFrei0rPosition ? 2 : 1;
        for (int i = 0; i < count; ++i) EXPECT_DOUBLE_EQ(v[i], c.v[i]) << c.text;
    }
}

TEST(Frei0r, FoldersAreSearchedInOrderAndMissingOnesAreNoError) {
    // The colon list comes first with empty entries dropped, then the plugin folder under the
    // given home, then the two system folders.
    const std::vector<std::string> folders = frei0r_folders("/a::/b", "/home/x");
    const std::vector<std::string> want = {"/a", "/b", "/home/x/.frei0r-1/lib",
                                           "/usr/local/lib/frei0r-1", "/usr/lib/frei0r-1"};
    EXPECT_EQ(folders, want);
    // A folder that does not exist gives an empty catalog, not a failure.
    EXPECT_TRUE(find_frei0r_plugins({"/nonexistent/frei0r"}).plugins.empty());
}

}  // namespace
}  // namespace quild
