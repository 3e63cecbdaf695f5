// The option tables: every option of the command line belongs to exactly one
// feature or to the core, and the parser reads the features' options.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/options.h"
#include "show/feature.h"

namespace quild::app {
namespace {

// Each option name gathers one entry per declaration, from the core or a feature. A name declared
// twice, even twice by one feature, shows a count of 2 and fails. A feature that declares no
// option fails as well.
TEST(FeatureTable, EveryOptionBelongsToExactlyOneFeatureOrToTheCore) {
    std::map<std::string, std::vector<std::string>> owners;
    for (const OptionRow& row : core_options()) owners[row.name].push_back("core");
    for (const Feature* feature : built_in_features()) {
        EXPECT_FALSE(feature->options.empty()) << feature->name << " reads no option";
        for (const OptionRow& row : feature->options) owners[row.name].push_back(feature->name);
    }
    for (const auto& [option, who] : owners) EXPECT_EQ(who.size(), 1u) << option;
    // The help lists each of them.
    for (const auto& [option, who] : owners)
        EXPECT_NE(usage_text().find("\n  " + option), std::string::npos) << option;
}

// Built and absent features share one set of names: a name counted twice, within either list or
// across both, fails.
TEST(FeatureTable, FeatureNamesAreUniqueAndNoneIsBothBuiltAndAbsent) {
    std::map<std::string, int> seen;
    for (const Feature* feature : built_in_features()) ++seen[feature->name];
    for (const AbsentFeature& absent : absent_features()) ++seen[absent.name];
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
}

TEST(FeatureTable, TheParserReadsAFeaturesOptionsAndItsRules) {
    // The arguments after the program name, the action expected, and the exact error text. An
    // empty text means the parser must leave error empty.
    struct Case {
        std::vector<const char*> args;
        CliAction action;
        const char* error;
    };
    const Case cases[] = {
        {{"--headless", "--dump", "out", "--every", "5"}, CliAction::Run, ""},
        {{"--record", "r.txt", "--map", "m.map"}, CliAction::Run, ""},
        {{"--cycle-log", "c.log"},
         CliAction::Bad,
         "--cycle-log logs the cycles of a --headless --loop run"},
        {{"--every", "0"}, CliAction::Bad, "bad value for --every: 0"},
        {{"--stream", "out/index.m3u8", "--bitrate", "6M", "--crf", "20"}, CliAction::Run, ""},
        {{"--bitrate", "2500k"}, CliAction::Bad, "--bitrate goes with --stream"},
        {{"--stream", "out/index.m3u8", "--bitrate", "fast"},
         CliAction::Bad,
         "bad value for --bitrate: fast (write bits a second with k or M, from 10k to 1000M, "
         "e.g. 2500k)"},
        {{"--headless", "--stream", "udp://127.0.0.1:5000"},
         CliAction::Bad,
         "--stream sends the show as it plays: with --headless, add --realtime"},
        {{"--render", "a.mp4", "--record", "r.txt"},
         CliAction::Bad,
         "--render runs on its own; it takes no --headless, --dump or --record"},
    };
    for (const Case& c : cases) {
        // The parser reads arguments from index 1, so the program name goes first.
        std::vector<const char*> argv = {"quild"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunSettings settings;
        std::string error;
        // The first argument is printed to tell a failing case apart.
        EXPECT_EQ(parse_command_line(int(argv.size()), argv.data(), settings, error), c.action)
            << c.args.front();
        EXPECT_EQ(error, c.error);
    }
    // Beyond the action, checks that the values reach the settings: the directory of --dump and
    // the count of --every.
    RunSettings settings;
    std::string error;
    const char* argv[] = {"quild", "--headless", "--dump", "out", "--every", "5"};
    ASSERT_EQ(parse_command_line(6, argv, settings, error), CliAction::Run);
    EXPECT_EQ(settings.dump_dir, "out");
    EXPECT_EQ(settings.every, 5u);
}

// True when a built feature declares the option, so a test of that option can skip builds that
// lack it.
bool has_option(const char* name) {
    for (const Feature* feature : built_in_features())
        for (const OptionRow& row : feature->options)
            if (std::string(row.name) == name) return true;
    return false;
}

// A value in brackets in the help may be left out: the next argument is the
// value only when it is not an option itself.
TEST(FeatureTable, AValueThatMayBeLeftOutIsTakenOnlyWhenItIsNoOption) {
    if (!has_option("--pipewire")) GTEST_SKIP() << "this build has no --pipewire";
    struct Case {
        std::vector<const char*> args;
        const char* node;
        bool headless;
    };
    // After --pipewire, a plain word is taken as the node name. An argument that is an option,
    // like --headless, is parsed as an option, and the node keeps the name quild.
    const Case cases[] = {
        {{"--pipewire"}, "quild", false},
        {{"--pipewire", "deck"}, "deck", false},
        {{"--pipewire", "--headless"}, "quild", true},
        {{"--headless", "--pipewire", "deck", "--realtime"}, "deck", true},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"quild"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunSettings settings;
        std::string error;
        EXPECT_EQ(parse_command_line(int(argv.size()), argv.data(), settings, error),
                  CliAction::Run)
            << error;
        // The argument count is printed to tell the cases apart.
        EXPECT_EQ(settings.pipewire_node, c.node) << c.args.size();
        EXPECT_EQ(settings.headless, c.headless) << c.args.size();
    }
}

}  // namespace
}  // namespace quild::app
