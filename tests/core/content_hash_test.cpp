#include "core/content_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace quild {
namespace {

// Byte steps are FNV-1a 64: the published test vectors, so frame hashes
// stored in tests keep their meaning.
TEST(ContentHash, ByteStepsAreFnv1a) {
    struct Case {
        std::string_view text;
        uint64_t hash;
    };
    const Case cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(content_hash(c.text.data(), c.text.size()), c.hash) << c.text;
        // In pieces, the same.
        ContentHash h;
        for (char ch : c.text) h.add_bytes(&ch, 1);
        EXPECT_EQ(h.value, c.hash) << c.text;
    }
}

// Word steps take whole little-endian words, then the bytes after the last
// whole word one at a time; a change of any byte, or of the length, shows.
TEST(ContentHash, WordStepsTakeWordsThenTheRestByteByByte) {
    const uint8_t bytes[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    ContentHash whole;
    whole.add_words(bytes, sizeof bytes);
    ContentHash by_hand;
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    by_hand.add_word(word);
    for (int i = 8; i < 11; ++i) by_hand.add_word(bytes[i]);
    EXPECT_EQ(whole.value, by_hand.value);

    std::vector<uint64_t> seen;
    for (size_t i = 0; i < sizeof bytes; ++i) {
        uint8_t changed[sizeof bytes];
        std::memcpy(changed, bytes, sizeof bytes);
        changed[i] ^= 0x80;
        ContentHash h;
        h.add_words(changed, sizeof changed);
        seen.push_back(h.value);
    }
    ContentHash shorter;
    shorter.add_words(bytes, sizeof bytes - 1);
    seen.push_back(shorter.value);
    seen.push_back(whole.value);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

}  // namespace
}  // namespace quild
