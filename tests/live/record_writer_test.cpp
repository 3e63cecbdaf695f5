// The --record file while the show runs: always a complete score, replaced
// atomically, brought up to date after changes but not more often than the
// interval, and a failing disk reported without stopping the show.
#include "live/record_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "live/live_show.h"

namespace quild::testing {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Waits (at most five seconds) for the writer to finish `count` writes.
bool wait_for_writes(const RecordWriter& writer, uint32_t count) {
    for (int i = 0; i < 500 && writer.writes() + writer.failures() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return writer.writes() + writer.failures() >= count;
}

struct TempDir {
    std::string path = make_temp_file("quild_record");
    TempDir() {
        std::remove(path.c_str());
        std::filesystem::create_directory(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(RecordWriter, KeepsTheFileTheScoreAfterEachChangeAtMostEveryInterval) {
    TempDir dir;
    const std::string file = dir.path + "/take.txt";
    Sequence seq;
    load_sequence_text(seq, "00:00:00.000,start\n00:00:09.000,end\n");
    RecordWriter writer(file);

    writer.after_frame(seq, 1000);  // the first frame writes the score as it is
    ASSERT_TRUE(wait_for_writes(writer, 1));
    EXPECT_EQ(read_file(file), sequence_to_text(seq));

    writer.after_frame(seq, 1000 + 2 * kRecordIntervalMs);  // nothing changed: nothing written
    record_event(seq, 100, "key_down", "down,Q");
    writer.after_frame(seq, 1000 + kRecordIntervalMs - 1);  // changed, but too soon
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(writer.writes(), 1u);
    writer.after_frame(seq, 1000 + kRecordIntervalMs);
    ASSERT_TRUE(wait_for_writes(writer, 2));
    EXPECT_EQ(read_file(file), sequence_to_text(seq));

    record_event(seq, 200, "key_up", "down,Q");
    writer.after_frame(seq, 5000);
    ASSERT_TRUE(wait_for_writes(writer, 3));
    EXPECT_EQ(read_file(file), sequence_to_text(seq));
    writer.finish();
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    EXPECT_EQ(writer.failures(), 0u);
}

TEST(RecordWriter, AFailedWriteLeavesTheLastGoodFile) {
    TempDir dir;
    const std::string file = dir.path + "/take.txt";
    std::string error;
    ASSERT_TRUE(write_file_atomically(file, "00:00:00.000,start\nEOF\n", error)) << error;

    // The temporary name is taken by a folder: the write fails, the file stays.
    std::filesystem::create_directory(file + ".tmp");
    EXPECT_FALSE(write_file_atomically(file, "broken", error));
    EXPECT_NE(error.find(file + ".tmp"), std::string::npos) << error;
    EXPECT_EQ(read_file(file), "00:00:00.000,start\nEOF\n");

    Sequence seq;
    load_sequence_text(seq, "00:00:00.000,start\n");
    RecordWriter writer(file);
    writer.after_frame(seq, 0);
    ASSERT_TRUE(wait_for_writes(writer, 1));
    EXPECT_EQ(writer.failures(), 1u);
    EXPECT_EQ(read_file(file), "00:00:00.000,start\nEOF\n");
}

// In a show, the writer follows the score after the frames: the file read
// while the show runs is a score, and at the end it is the whole recording.
TEST(RecordWriter, FollowsALiveShow) {
    TempDir dir;
    const std::string file = dir.path + "/take.txt";
    RecordWriter writer(file);
    LiveShow show;
    show.engine->live.recorder = &writer;
    std::vector<std::string> seen;
    on_frame() = [&](Engine& e) {
        if (e.clock.show_time % 200 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            seen.push_back(read_file(file));
        }
    };
    show.after_frame(20, down('Q'));
    show.after_frame(40, up('Q'));
    ASSERT_EQ(show.run(), 0);
    writer.finish();
    EXPECT_EQ(read_file(file), sequence_to_text(show.engine->sequence));
    ASSERT_FALSE(seen.empty());
    for (const std::string& text : seen) {
        if (text.empty()) continue;  // before the first write
        EXPECT_EQ(text.substr(text.size() - 4), "EOF\n");
    }
    EXPECT_NE(seen.back().find("key_up,down,Q"), std::string::npos) << seen.back();
}

}  // namespace
}  // namespace quild::testing
