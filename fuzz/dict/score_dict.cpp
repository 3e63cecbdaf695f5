// Writes the libFuzzer dictionary of scores and events (score.dict) from the
// engine's own tables, so that a new event, action, variable, transition or
// effect reaches the fuzzers with no list to keep by hand. The build runs it;
// scripts/fuzz hands its output to the score, show and dispatch targets.
//
//   score_dict FILE
#include <cstdio>
#include <string>
#include <string_view>

#include "effects/effects.h"
#include "events/event_table.h"
#include "words.h"

namespace {

// One dictionary entry: the word in double quotes, with quotes, backslashes
// and bytes outside printable ASCII written as \xNN.
std::string entry(std::string_view word) {
    std::string out = "\"";
    for (const unsigned char c : word) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out + "\"\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: score_dict FILE\n");
        return 2;
    }
    std::string text =
        "# Score words, written by the build from the engine's tables "
        "(fuzz/dict/score_dict.cpp).\n";
    // The score's syntax: a time stamp, the field separator, line ends, the
    // end marker and a comment.
    for (const char* syntax : {"00:00:00.000,", ",", "\n", "EOF", "# "}) text += entry(syntax);
    for (const std::string& name : quild::fuzz::event_names()) text += entry(name);
    // Deck words, Ctrl words, mixer actions, variables, effects, transitions,
    // keys and edge numbers.
    for (const std::string& word : quild::fuzz::argument_words()) text += entry(word);
    // The words of filter and param events that no table lists: the filter
    // that empties a chain, plugin targets and a plugin's parameter triple.
    text += entry(quild::kNoFilterWord);
    text += entry(quild::kFaderTargetWord);
    for (const char* word : {"down1", "up4", "0.5:0.25:1"}) text += entry(word);
    // frei0r plugins, by the prefix that marks them and a few common names.
    text += entry(quild::frei0r_effect_row().name);
    for (const char* plugin : {"invert0r", "plasma", "multiply"})
        text += entry(std::string(quild::frei0r_effect_row().name) + plugin);

    std::FILE* out = std::fopen(argv[1], "wb");
    bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "score_dict: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
