// The score checker: each line the engine would ignore or misread is named
// with its line number, and a clean score gives none.
#include "events/score_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/transitions.h"

namespace quild {
namespace {

// The names the checker accepts for effect and fader events: four effect names plus the name of
// every row of kTransitions. These are also the pool the did-you-mean hints draw from.
ScoreNames show_names() {
    ScoreNames names;
    names.effects = {"quild", "quild_tv", "quild_wild", "black"};
    for (const TransitionRow& row : kTransitions) names.transitions.emplace_back(row.name);
    return names;
}

// Runs check_score and returns only the problems; pass summary_out to also get the ScoreSummary.
std::vector<ScoreProblem> check(const std::string& text, ScoreSummary* summary_out = nullptr) {
    std::vector<ScoreProblem> problems;
    ScoreSummary summary;
    check_score(text, show_names(), problems, summary);
    if (summary_out) *summary_out = summary;
    return problems;
}

// Comment lines, empty lines, a CRLF ending and comments after EOF must all pass without a
// problem. The summary gives start and end in milliseconds (00:00:04.000 is 4000), a count per
// event name, and the sets of effect and transition names used.
TEST(ScoreCheck, CleanScoreHasNoProblemsAndIsSummed) {
    const std::string score =
        "# a comment\n"
        "00:00:00.000,start\n"
        "\n"
        "00:00:00.000,effect,down,quild_tv\r\n"
        "00:00:01.000,fader,luma_key\n"
        "00:00:01.500,key_down,downup,lctrl Q\n"
        "00:00:02.000,value,cross_fade,128\n"
        "00:00:02.000,mixer,swap_effects\n"
        "00:00:03.000,midi,101,64\n"
        "00:00:03.000,mouse_position,320,-5\n"
        "00:00:04.000,end\n"
        "EOF\n"
        "\n"
        "# comments and empty lines after EOF are no entries\n";
    ScoreSummary summary;
    EXPECT_TRUE(check(score, &summary).empty());
    EXPECT_EQ(summary.start_time, 0);
    EXPECT_EQ(summary.end_time, 4000);
    EXPECT_EQ(summary.events.at("effect"), 1);
    EXPECT_EQ(summary.effects, std::set<std::string>{"quild_tv"});
    EXPECT_EQ(summary.transitions, std::set<std::string>{"luma_key"});
}

TEST(ScoreCheck, EachFaultyLineIsNamed) {
    struct Case {
        const char* line;
        const char* expected;  // part of the problem text
    };
    const Case cases[] = {
        {"00:00:01.000,efect,down,quild_tv", "unknown event \"efect\" (did you mean \"effect\"?)"},
        {"00:00:01.000,effect,dwn,quild_tv", "unknown deck \"dwn\" (did you mean \"down\"?)"},
        {"00:00:01.000,effect,up,quild_tvv",
         "unknown effect \"quild_tvv\" (did you mean \"quild_tv\"?)"},
        {"00:00:01.000,effect,up,sunrise", "unknown effect \"sunrise\""},
        {"00:00:01.000,fader,lumakey",
         "unknown transition \"lumakey\" (did you mean \"luma_key\"?)"},
        {"00:00:01.000,mixer,swap", "unknown mixer action \"swap\""},
        {"00:00:01.000,value,crossfade,5",
         "unknown variable \"crossfade\" (did you mean \"cross_fade\"?)"},
        {"00:00:01.000,value,seq_play,on", "variable \"seq_play\" needs a number"},
        {"00:00:01.000,key_down,both,Q", "unknown deck \"both\""},
        {"00:00:01.000,key_up,down", "\"key_up\" without a key"},
        {"00:00:01.000,midi,101", "\"midi\" needs two numbers"},
        {"00.00.01.000,effect,up,black", "the time is not HH:MM:SS.mmm"},
        {"00:00:01.000,a_far_too_long_event_name,x", "longer than 19 characters"},
        {"00:00:01.000,fader,cross,and a very long tail of text", "longer than 31 characters"},
        {"01:00:00.000,effect,up,black", "comes after the \"end\" entry"},
    };
    for (const Case& c : cases) {
        const std::string score =
            std::string("00:00:00.000,start\n") + c.line + "\n00:59:00.000,end\n";
        const std::vector<ScoreProblem> problems = check(score);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0].line, 2) << c.line;
        EXPECT_NE(problems[0].text.find(c.expected), std::string::npos)
            << c.line << " gave: " << problems[0].text;
    }
}

// Entries after the EOF line are never read: one line names how many.
TEST(ScoreCheck, EntriesAfterEofAreCountedOnTheEofLine) {
    struct Case {
        const char* after;
        const char* expected;  // empty: no problem
    };
    const Case cases[] = {
        {"", ""},
        {"\n# a comment\n;another\n", ""},
        {"00:00:05.000,fader,cross\n", "1 line after EOF is not read"},
        {"00:00:05.000,fader,cross\n# note\nEOF\nx\n", "3 lines after EOF are not read"},
    };
    for (const Case& c : cases) {
        const std::string score =
            std::string("00:00:00.000,start\n00:00:04.000,end\nEOF\n") + c.after;
        const std::vector<ScoreProblem> problems = check(score);
        if (c.expected[0] == '\0') {
            EXPECT_TRUE(problems.empty()) << c.after;
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << c.after;
        EXPECT_EQ(problems[0].line, 3) << c.after;
        EXPECT_EQ(problems[0].text, c.expected);
    }
}

TEST(ScoreCheck, MissingStartAndEndAreNamedOnce) {
    const std::vector<ScoreProblem> problems = check("00:00:01.000,effect,up,black\n");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].line, 0);
    EXPECT_NE(problems[0].text.find("no \"start\""), std::string::npos);
    EXPECT_NE(problems[1].text.find("no \"end\""), std::string::npos);
}

}  // namespace
}  // namespace quild
