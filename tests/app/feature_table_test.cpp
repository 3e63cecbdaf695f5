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

TEST(FeatureTable, FeatureNamesAreUniqueAndNoneIsBothBuiltAndAbsent) {
    std::map<std::string, int> seen;
    for (const Feature* feature : built_in_features()) ++seen[feature->name];
    for (const AbsentFeature& absent : absent_features()) ++seen[absent.name];
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
}

TEST(FeatureTable, TheParserReadsAFeaturesOptionsAndItsRules) {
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
        {{"--render", "a.mp4", "--record", "r.txt"},
         CliAction::Bad,
         "--render runs on its own; it takes no --headless, --dump or --record"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"quild"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunSettings settings;
        std::string error;
        EXPECT_EQ(parse_command_line(int(argv.size()), argv.data(), settings, error), c.action)
            << c.args.front();
        EXPECT_EQ(error, c.error);
    }
    RunSettings settings;
    std::string error;
    const char* argv[] = {"quild", "--headless", "--dump", "out", "--every", "5"};
    ASSERT_EQ(parse_command_line(6, argv, settings, error), CliAction::Run);
    EXPECT_EQ(settings.dump_dir, "out");
    EXPECT_EQ(settings.every, 5u);
}

}  // namespace
}  // namespace quild::app
