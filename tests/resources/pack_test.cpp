/*
 * Exercises the pack reader and writer on temporary files: the byte layout, case-insensitive
 * lookup, member reads, line reading, and the errors for malformed, missing or oversized packs. As
 * the first test checks it, a pack holds the member bytes back to back from offset 0. Then comes
 * one 260-byte directory entry per member: a 256-byte upper-cased name field with each byte XORed
 * with 0xA6, then a little-endian size XORed with 0x29614E4B. A last byte holds the member count
 * XORed with 0xA6. Offsets are the running sum of the sizes, so the directory starts at the total
 * data size.
 */
#include "resources/pack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/pack_fixture.h"

namespace quild {
namespace {

// A missing file reads as empty.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so the file holds exactly these bytes.
void put_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Returns the pack with its directory read, with any failure recorded in status.
Pack read_pack(const std::string& path, LoadStatus& status) {
    Pack pack;
    pack.path = path;
    pack_read_directory(pack, status);
    return pack;
}

TEST(Pack, TwoMemberLayoutIsByteExact) {
    std::vector<uint8_t> ten(10, 0x11), twenty(20, 0x22);
    TempPack tmp({{"quild\\a.jpg", ten}, {"b", twenty}});
    std::vector<uint8_t> raw = file_bytes(tmp.path);
    // 551 = 10 + 20 bytes of data, then 2 entries of 260 bytes, then 1 count byte.
    ASSERT_EQ(raw.size(), 551u);
    EXPECT_EQ(raw[0], 0x11);
    EXPECT_EQ(raw[10], 0x22);
    EXPECT_EQ(raw[29], 0x22);
    // The count sits in the last byte, 550, masked like the name bytes.
    EXPECT_EQ(raw[550], 2 ^ 0xA6);
    // First entry at 30: upper-cased name, masked, then the masked size.
    EXPECT_EQ(raw[30], 'Q' ^ 0xA6);
    // In "QUILD\\A.JPG" the backslash is at index 5, and the 11 characters are followed by the NUL
    // at index 11.
    EXPECT_EQ(raw[30 + 5], '\\' ^ 0xA6);
    EXPECT_EQ(raw[30 + 11], 0 ^ 0xA6);   // the NUL
    EXPECT_EQ(raw[30 + 255], 0 ^ 0xA6);  // padding is masked too
    // The size field follows the 256-byte name field, at 30 + 256 = 286, little-endian.
    uint32_t size0 = raw[286] | raw[287] << 8 | raw[288] << 16 | uint32_t(raw[289]) << 24;
    EXPECT_EQ(size0, 10u ^ 0x29614E4Bu);
    // Entries are 260 bytes apart, so the second name starts at 290.
    EXPECT_EQ(raw[290], 'B' ^ 0xA6);

    LoadStatus status;
    Pack pack = read_pack(tmp.path, status);
    ASSERT_FALSE(status.load_failed) << status.first_error;
    EXPECT_EQ(pack.dir.count, 2);
    EXPECT_EQ(pack_member_offset(pack, "quild\\a.jpg", status), 0);
    // B follows the 10-byte first member, so its offset is 10.
    EXPECT_EQ(pack_member_offset(pack, "B", status), 10);
    EXPECT_EQ(pack_member_size(pack, "b", status), 20u);
    EXPECT_FALSE(status.load_failed);
}

TEST(Pack, LookupUpperCasesOnlyLettersAndFirstMatchWins) {
    TempPack tmp({{"QUILD\\RUN.TXT", pack_bytes("first")},
                  {"Ab_1-z", pack_bytes("x")},
                  {"quild\\run.txt", pack_bytes("second!")}});
    LoadStatus status;
    Pack pack = read_pack(tmp.path, status);
    // QUILD\\RUN.TXT and quild\\run.txt upper-case alike; the first entry wins, and its size of 5
    // ("first") confirms it.
    EXPECT_EQ(pack_find(pack, "quild\\run.txt"), 0);
    EXPECT_EQ(pack_find(pack, "QuIlD\\RuN.TxT"), 0);
    EXPECT_EQ(pack_find(pack, "ab_1-Z"), 1);
    EXPECT_EQ(pack_member_size(pack, "quild\\run.txt", status), 5u);
    // The separator must match exactly, and the name must end where the stored one does.
    EXPECT_EQ(pack_find(pack, "quild/run.txt"), -1);
    EXPECT_EQ(pack_find(pack, "quild\\run.tx"), -1);
    EXPECT_EQ(pack_find(pack, "quild\\run.txt2"), -1);
    EXPECT_EQ(pack_find(pack, ""), -1);
    // Only ASCII a to z change: 0xE9 stays, and so do '{' and '`', which sit right after 'z' and
    // right before 'a'.
    EXPECT_EQ(pack_lookup_name("a\xe9z{`"), "A\xe9Z{`");
    EXPECT_FALSE(status.load_failed);
}

TEST(Pack, MissingMemberSetsLoadFailedAndPointsAtDirectory) {
    TempPack tmp({{"A", pack_bytes("12345")}, {"B", pack_bytes("678")}});
    LoadStatus status;
    Pack pack = read_pack(tmp.path, status);
    // A missing member yields the directory start, 5 + 3 = 8, and the message carries the
    // upper-cased name.
    EXPECT_EQ(pack_member_offset(pack, "quild\\tv\\gone.jpg", status), 8);
    EXPECT_TRUE(status.load_failed);
    EXPECT_EQ(status.first_error, "member QUILD\\TV\\GONE.JPG not found");

    LoadStatus s2;
    // A missing member reads as size 0, leaves the member file null and empties the output vector.
    EXPECT_EQ(pack_member_size(pack, "gone", s2), 0u);
    MemberFile m;
    EXPECT_FALSE(pack_open_member(pack, "gone", s2, m));
    EXPECT_EQ(m.file, nullptr);
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_FALSE(pack_load_member(pack, "", s2, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(s2.load_failed);
}

TEST(Pack, StoredBytesAfterTheNulDoNotMatter) {
    TempPack tmp({{"NAME", pack_bytes("abc")}});
    std::vector<uint8_t> raw = file_bytes(tmp.path);
    // The name field starts at 3, after the 3 data bytes; "NAME" and its NUL fill field bytes 0 to
    // 4, so bytes 5 to 255 of the field get garbage.
    for (std::size_t b = 5; b < 256; ++b) raw[3 + b] = uint8_t(b * 7);  // garbage after NUL
    put_file_bytes(tmp.path, raw);
    LoadStatus status;
    Pack pack = read_pack(tmp.path, status);
    EXPECT_EQ(pack_find(pack, "name"), 0);
    EXPECT_EQ(pack_entry_name(pack.dir, 0), "NAME");
}

TEST(Pack, EmptyPackIsOneByteAndFindsNothing) {
    TempPack tmp({});
    // One byte: the count 0 masked with 0xA6.
    EXPECT_EQ(file_bytes(tmp.path), std::vector<uint8_t>{0xA6});
    LoadStatus status;
    Pack pack = read_pack(tmp.path, status);
    ASSERT_FALSE(status.load_failed);
    EXPECT_EQ(pack.dir.count, 0);
    // The missing member's offset is the directory start, which is 0 in an empty pack.
    EXPECT_EQ(pack_member_offset(pack, "coltab.dat", status), 0);
    EXPECT_TRUE(status.load_failed);
}

TEST(Pack, LoadMemberReadsExactlyItsBytes) {
    std::vector<uint8_t> big(70000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 31 + 7);
    // The 70000-byte member sits between two others and needs more than 16 bits of size, and Z is
    // an empty last member.
    TempPack tmp({{"A", pack_bytes("head")}, {"COLTAB.DAT", big}, {"Z", {}}});
    LoadStatus status;
    Pack pack = read_pack(tmp.path, status);
    std::vector<uint8_t> got;
    ASSERT_TRUE(pack_load_member(pack, "coltab.dat", status, got));
    EXPECT_EQ(got, big);
    ASSERT_TRUE(pack_load_member(pack, "z", status, got));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(status.load_failed);
}

struct LineCase {
    const char* what;
    std::string bytes;
    // Buffer size passed to read_line, terminator included, so each call yields at most capacity -
    // 1 characters.
    int capacity;
    std::vector<std::string> lines;  // every line before read_line reports the end
};

TEST(Pack, ReadLineRules) {
    const std::string l200(200, 'x'), l127(127, 'y');
    // With capacity 128, a 200-character line comes back as 127 then 73 characters. Exactly 127
    // characters fill the buffer before the LF is read, so the LF yields an empty line of its own
    // before "z". CRs are dropped wherever they stand, and a lone trailing CR yields no line.
    const LineCase cases[] = {
        {"CR dropped, no final LF", "ab\r\ncd", 128, {"ab", "cd"}},
        {"CR anywhere", "\ra\rb\r\n\r", 128, {"ab"}},
        {"long line split", l200 + "\n", 128, {l200.substr(0, 127), l200.substr(127)}},
        {"exactly capacity-1", l127 + "\nz", 128, {l127, "", "z"}},
        {"empty lines", "\n\n", 128, {"", ""}},
        {"nothing", "", 128, {}},
        {"small capacity", "abcde\n", 3, {"ab", "cd", "e"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The member is followed by another so that the reader must stop at its end.
        TempPack tmp({{"T", pack_bytes(c.bytes)}, {"NEXT", pack_bytes("next\n")}});
        LoadStatus status;
        Pack pack = read_pack(tmp.path, status);
        MemberFile m;
        ASSERT_TRUE(pack_open_member(pack, "t", status, m));
        // Filled with '#' so that a missing terminator would show in the lines read.
        std::vector<char> buffer(std::size_t(c.capacity), '#');
        std::vector<std::string> got;
        // The 10-line cap stops a reader that never reports the end.
        while (read_line(m, buffer.data(), c.capacity) && got.size() < 10)
            got.push_back(buffer.data());
        // After the end, the buffer holds an empty string.
        EXPECT_STREQ(buffer.data(), "");
        // The end is reported again on a further call.
        EXPECT_FALSE(read_line(m, buffer.data(), c.capacity));
        member_close(m);
        EXPECT_EQ(got, c.lines);
    }
}

TEST(Pack, MalformedPacksFailCleanly) {
    TempPack good({{"A", std::vector<uint8_t>(100, 1)}, {"B", std::vector<uint8_t>(50, 2)}});
    const std::vector<uint8_t> raw = file_bytes(good.path);
    // Byte 406 is the low byte of the first size, after the 150 data bytes and the 256-byte name
    // field; flipping it makes A claim more than the 150 data bytes.
    auto oversized = raw;  // first size claims more than the data area holds
    oversized[100 + 50 + 256] ^= 0xFF;
    // Dropping the first 100 bytes leaves 50 data bytes, while the sizes still sum to 150.
    auto truncated = std::vector<uint8_t>(raw.begin() + 100, raw.end());  // data cut away
    // 0x59 ^ 0xA6 is 255, so a 600-byte file of 0x59 claims 255 entries of 260 bytes, far more
    // than it holds.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message_part;
    } cases[] = {
        {"empty file", {}, "is empty"},
        {"count too large", {uint8_t(5 ^ 0xA6)}, "directory of 5 entries does not fit in 1 bytes"},
        {"count 255 in a short file", std::vector<uint8_t>(600, 0x59), "does not fit"},
        {"sizes past the directory", oversized, "past the directory start at 150"},
        {"member data cut away", truncated, "past the directory start at 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = make_temp_file();
        put_file_bytes(path, c.bytes);
        LoadStatus status;
        Pack pack = read_pack(path, status);
        remove_temp_pack(path);
        EXPECT_TRUE(status.load_failed);
        EXPECT_NE(status.first_error.find(c.message_part), std::string::npos) << status.first_error;
        // A rejected pack keeps an empty directory, so nothing can be found in it.
        EXPECT_EQ(pack.dir.count, 0);
        EXPECT_EQ(pack_find(pack, "A"), -1);
    }

    LoadStatus status;
    // An unopenable path gives its own message naming the path.
    read_pack("/nonexistent/quild.dat", status);
    EXPECT_EQ(status.first_error, "cannot open data pack /nonexistent/quild.dat");
}

// The directory is read before the file goes, and opening a member reopens the pack by its path,
// so the open fails.
TEST(Pack, OpenFailsWhenThePackFileIsGone) {
    std::string path = write_temp_pack({{"A", pack_bytes("a")}});
    LoadStatus status;
    Pack pack = read_pack(path, status);
    remove_temp_pack(path);
    MemberFile m;
    EXPECT_FALSE(pack_open_member(pack, "A", status, m));
    EXPECT_EQ(status.first_error, "cannot open data pack " + path);
}

TEST(Pack, WriteRejectsWhatThePackCannotHold) {
    std::string path = make_temp_file();
    std::string error;
    // The count fits in one byte, so 256 members are refused and the error names the limit 255.
    std::vector<PackMember> many(256, PackMember{"M", {}});
    EXPECT_FALSE(pack_write(path, many, &error));
    EXPECT_NE(error.find("255"), std::string::npos);
    // Names must be 1 to 255 bytes with no NUL, so a 256-byte name, an empty name and one with an
    // embedded NUL are all refused.
    EXPECT_FALSE(pack_write(path, {{std::string(256, 'n'), {}}}, &error));
    EXPECT_FALSE(pack_write(path, {{"", {}}}, &error));
    EXPECT_FALSE(pack_write(path, {{std::string("A\0B", 3), {}}}, &error));

    // The limits themselves are fine: 255 members, a name of 255 bytes.
    many.resize(255);
    many[254].name = std::string(255, 'n');
    many[254].bytes = pack_bytes("last");
    ASSERT_TRUE(pack_write(path, many, &error)) << error;
    LoadStatus status;
    Pack pack = read_pack(path, status);
    remove_temp_pack(path);
    ASSERT_FALSE(status.load_failed) << status.first_error;
    EXPECT_EQ(pack.dir.count, 255);
    // The longest name fills the field up to its NUL and is still matched whole, ignoring case.
    EXPECT_EQ(pack_find(pack, std::string(255, 'n')), 254);
    EXPECT_EQ(pack_member_size(pack, std::string(255, 'N'), status), 4u);
}

}  // namespace
}  // namespace quild
