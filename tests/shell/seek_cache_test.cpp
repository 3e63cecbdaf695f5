// A seek cache on disk that went bad: snapshots cut short, zeroed or rotten,
// and snapshots that belong to another show, time or layout. A seek drops
// each such file, says so in one line, starts from an earlier snapshot (or
// from the beginning), presents exactly the frames of a seek without any
// cache, and leaves a sound snapshot in the bad one's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/seek_store.h"
#include "showkit/reference_run.h"
#include "support/scratch_dir.h"

namespace quild {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kTarget = 14'000;  // snapshots at 4, 8 and 12 s lie before it
constexpr uint64_t kCompared = 25;   // frames compared after the seek
constexpr size_t kStampBytes = 28;   // the stamp in front of the packed snapshot
constexpr size_t kLayoutOffset = kStampBytes + 8;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A snapshot file this show can restore from.
bool sound(const std::string& file) {
    SeekPoint point;
    for (const SeekPoint& listed : list_seek_points(fs::path(file).parent_path().string()))
        if (listed.file == file) point = listed;
    std::string why;
    std::vector<uint8_t> raw;
    return load_seek_point(point, why) && unpack_snapshot(point.packed, raw, &why);
}

// The snapshot files in `store`, by show time.
std::vector<std::string> snapshot_files(const std::string& store) {
    std::vector<std::string> files;
    for (const SeekPoint& point : list_seek_points(store)) files.push_back(point.file);
    return files;
}

class SeekCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(std::string(QUILD_BINARY_DIR) + "/test_cache");
        show_ = testing::cache_name("show_", std::string(QUILD_BINARY_DIR) + "/showkit");
        if (!testing::make_show(show_)) GTEST_SKIP() << "showkit is not built or failed";
        ASSERT_FALSE(scratch_.path.empty());
        if (reference_.hashes.empty()) reference_ = seek("");  // a replay from the start
        ASSERT_EQ(reference_.status, 0);
        ASSERT_EQ(reference_.hashes.size(), 1 + kCompared);
    }

    testing::ShowResult seek(const std::string& store) {
        ShowOptions options;
        options.start_time = kTarget;
        options.max_frames = 1 + kCompared;
        options.seek_store = store;
        return testing::run_default_show(show_, options);
    }

    // A store of this show's snapshots up to the target, under `name`.
    std::string fill_store(const std::string& name) {
        const std::string store = scratch_.path + "/" + name;
        const testing::ShowResult run = seek(store);
        EXPECT_EQ(run.hashes, reference_.hashes);
        return store;
    }

    std::string show_;
    test::ScratchDir scratch_{"quild_seek_cache"};
    static testing::ShowResult reference_;
};

testing::ShowResult SeekCacheTest::reference_;

struct Damage {
    const char* name;
    // Spoils `file`; `other` is the same snapshot in another show's store and
    // `earlier` the snapshot before it in the same store.
    void (*spoil)(const std::string& file, const std::string& other, const std::string& earlier);
};

const Damage kDamages[] = {
    {"cut in half", [](const std::string& f, const std::string&,
                       const std::string&) { fs::resize_file(f, fs::file_size(f) / 2); }},
    {"cut inside its stamp",
     [](const std::string& f, const std::string&, const std::string&) { fs::resize_file(f, 10); }},
    {"empty",
     [](const std::string& f, const std::string&, const std::string&) { write_bytes(f, {}); }},
    {"a block zeroed in the compressed state",
     [](const std::string& f, const std::string&, const std::string&) {
         std::vector<uint8_t> bytes = read_bytes(f);
         std::memset(bytes.data() + bytes.size() / 2, 0, 4096);
         write_bytes(f, bytes);
     }},
    {"its stamp zeroed",
     [](const std::string& f, const std::string&, const std::string&) {
         std::vector<uint8_t> bytes = read_bytes(f);
         std::memset(bytes.data(), 0, kStampBytes);
         write_bytes(f, bytes);
     }},
    // The last four bytes are the checksum of the content: a stream that
    // decompresses but does not match it is rot.
    {"its checksum altered",
     [](const std::string& f, const std::string&, const std::string&) {
         std::vector<uint8_t> bytes = read_bytes(f);
         bytes.back() ^= 0x5a;
         write_bytes(f, bytes);
     }},
    {"packed by another layout",
     [](const std::string& f, const std::string&, const std::string&) {
         std::vector<uint8_t> bytes = read_bytes(f);
         bytes[kLayoutOffset] ^= 0x01;
         write_bytes(f, bytes);
     }},
    // Both would restore without complaint and put the show in a state that
    // is not the one of this show at this time.
    {"copied from another show's store",
     [](const std::string& f, const std::string& other, const std::string&) {
         fs::copy_file(other, f, fs::copy_options::overwrite_existing);
     }},
    {"an earlier snapshot under its name",
     [](const std::string& f, const std::string&, const std::string& earlier) {
         fs::copy_file(earlier, f, fs::copy_options::overwrite_existing);
     }},
};

// The snapshot the seek would start from goes bad in each way in turn.
TEST_F(SeekCacheTest, ABadSnapshotIsDroppedAndTheSeekStaysExact) {
    const std::string other = fill_store("other_show");
    const std::string store = fill_store("this_show");
    const std::vector<std::string> files = snapshot_files(store);
    ASSERT_EQ(files.size(), 3u) << "snapshots at 4, 8 and 12 s";
    const std::string& nearest = files.back();
    const std::string others = snapshot_files(other).back();

    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        damage.spoil(nearest, others, files[1]);
        const std::vector<uint8_t> spoilt = read_bytes(nearest);
        ::testing::internal::CaptureStderr();
        const testing::ShowResult run = seek(store);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(run.status, 0) << said;
        EXPECT_EQ(run.hashes, reference_.hashes);
        // One line, naming the file.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("damaged seek snapshot"), std::string::npos) << said;
        EXPECT_NE(said.find(nearest), std::string::npos) << said;
        // The replay from 8 s stored a sound snapshot at 12 s in its place.
        EXPECT_NE(read_bytes(nearest), spoilt);
        EXPECT_TRUE(sound(nearest));
        EXPECT_EQ(snapshot_files(store), files);
    }
}

TEST_F(SeekCacheTest, WhenEverySnapshotIsBadTheSeekReplaysFromTheStart) {
    const std::string store = fill_store("this_show");
    const std::vector<std::string> files = snapshot_files(store);
    ASSERT_EQ(files.size(), 3u);
    for (const std::string& file : files) fs::resize_file(file, fs::file_size(file) - 100);
    ::testing::internal::CaptureStderr();
    const testing::ShowResult run = seek(store);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(run.status, 0) << said;
    EXPECT_EQ(run.hashes, reference_.hashes);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("removed 3 damaged seek snapshots"), std::string::npos) << said;
    for (const std::string& file : files) EXPECT_TRUE(sound(file)) << file;

    // The healed store serves the next seek without a word.
    ::testing::internal::CaptureStderr();
    const testing::ShowResult again = seek(store);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(again.hashes, reference_.hashes);
}

}  // namespace
}  // namespace quild
