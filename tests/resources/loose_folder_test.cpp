// A loose folder in place of the pack file: member lookup, member reads, and
// the default show played from the folder quildpack extract writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "show/engine.h"
#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "resources/pack.h"
#include "shell/run.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

namespace fs = std::filesystem;

// A fresh directory under /tmp, removed with all its contents when the object goes.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp rewrites the six X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/quild_loose_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Creates any missing parent folders first, since the ofstream cannot create them.
    void put(const std::string& relative, const std::string& bytes) const {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative, std::ios::binary) << bytes;
    }
};

TEST(LooseFolder, MembersAreFilesMatchedCaseInsensitively) {
    TempDir dir;
    // The names on disk mix cases ("Quild/RUN.txt") while the lookups below use other cases, so
    // matching ignores case on the file side as well.
    dir.put("Quild/RUN.txt", "EOF\n");
    dir.put("quild/tv/a.jpg", "0123456789");
    dir.put("coltab.dat", std::string(300, 'c'));
    // A folder whose name looks like a file, used below to show that folders are not members.
    fs::create_directories(dir.path / "quild/empty.dir");

    Pack pack;
    pack.path = (dir.path / "quild.dat").string();  // absent: the folder serves
    LoadStatus status;
    pack_read_directory(pack, status);
    ASSERT_FALSE(status.load_failed) << status.first_error;
    ASSERT_TRUE(pack_is_loose(pack));

    struct Case {
        const char* name;
        int64_t size;  // -1: not a member
    } cases[] = {
        {"quild\\run.txt", 4},
        {"QUILD\\RUN.TXT", 4},
        {"QUILD\\TV\\A.JPG", 10},
        {"COLTAB.DAT", 300},
        {"quild/run.txt", -1},     // '/' is no separator in a member name
        {"quild\\\\run.txt", -1},  // nor is an empty part
        {"\\coltab.dat", -1},
        {"quild\\..\\coltab.dat", -1},  // nothing outside the named parts
        {"quild\\.\\run.txt", -1},
        {"quild\\empty.dir", -1},  // folders are not members
        {"quild\\tv", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadStatus s;
        // pack_find gives a non-negative index exactly for the names listed with a size.
        EXPECT_EQ(pack_find(pack, c.name) >= 0, c.size >= 0);
        const uint32_t size = pack_member_size(pack, c.name, s);
        // Asking the size of a non-member sets load_failed to 1 in the case's own status.
        EXPECT_EQ(s.load_failed, c.size < 0 ? 1 : 0) << s.first_error;
        if (c.size < 0) continue;
        EXPECT_EQ(size, uint32_t(c.size));
        // A loose member is its own file, so each member here starts at offset 0.
        EXPECT_EQ(pack_member_offset(pack, c.name, s), 0);
    }

    std::vector<uint8_t> bytes;
    EXPECT_TRUE(pack_load_member(pack, "quild\\tv\\a.jpg", status, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    MemberFile member;
    ASSERT_TRUE(pack_open_member(pack, "quild\\run.txt", status, member));
    char line[16];
    // The newline is dropped from the line, and the next call reports the end.
    EXPECT_TRUE(read_line(member, line, sizeof line));
    EXPECT_STREQ(line, "EOF");
    EXPECT_FALSE(read_line(member, line, sizeof line));
    member_close(member);

    LoadStatus missing;
    EXPECT_FALSE(pack_open_member(pack, "quild\\wild\\wild.3d", missing, member));
    // For a loose folder the message names both places tried: the absent pack path and the
    // slash-separated, lower-case file path under the folder.
    EXPECT_EQ(missing.first_error, "member QUILD\\WILD\\WILD.3D not found: no data pack " +
                                       pack.path + " and no file quild/wild/wild.3d in " +
                                       dir.path.string());
}

TEST(LooseFolder, PackFileWinsAndAFolderWithoutScoreIsNoShow) {
    TempDir dir;
    dir.put("quild/run.txt", "from the folder\n");
    const std::string pack_path = (dir.path / "quild.dat").string();
    std::string error;
    // The pack file and the folder hold the same member with different text, so the bytes read
    // show which one served.
    ASSERT_TRUE(pack_write(pack_path, {{"quild\\run.txt", pack_bytes("from the pack\n")}}, &error));
    Pack pack;
    pack.path = pack_path;
    LoadStatus status;
    pack_read_directory(pack, status);
    EXPECT_FALSE(pack_is_loose(pack));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(pack_load_member(pack, "quild\\run.txt", status, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from the pack\n");

    // A folder without a pack file and without a score is no show.
    TempDir no_score;
    no_score.put("quild/tv/a.jpg", "0123456789");
    // Neither a folder that does not exist nor one lacking the first test's quild/run.txt serves
    // as loose, and both report the pack path that could not be opened.
    for (const std::string& path :
         {std::string("/nonexistent/folder/quild.dat"), (no_score.path / "quild.dat").string()}) {
        Pack nowhere;
        nowhere.path = path;
        LoadStatus failed;
        pack_read_directory(nowhere, failed);
        EXPECT_FALSE(pack_is_loose(nowhere));
        EXPECT_EQ(failed.first_error, "cannot open data pack " + path);
    }
}

// Every frame of a headless run of the show whose pack path is `pack_path`, at
// 2 frames per second of virtual time (the whole show in under 400 frames).
// The show runs in a child process of its own, as every show starts, so that
// nothing an earlier run left behind in the process reaches its frames.
std::vector<uint64_t> show_frames(const std::string& pack_path) {
    // The pipe carries the frame hashes from the child to this process as raw 8-byte values.
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    // In the child: close the read end, run the show, write every hash in one call and leave with
    // _exit, which skips the exit handlers and static destructors the child inherited from the
    // test process.
    if (child == 0) {
        close(channel[0]);
        auto engine = std::make_unique<Engine>();
        engine->pack.path = pack_path;
        platform::HashSink sink;
        platform::HeadlessOptions headless;
        headless.fps = 2;
        headless.sink = &sink;
        platform::HeadlessPlatform platform(headless);
        ShowOptions options;
        options.soundtrack = "/nonexistent/none.mp3";
        const int status = run_show(*engine, platform, options);
        const std::vector<uint64_t>& hashes = sink.hashes();
        const size_t bytes = hashes.size() * sizeof(uint64_t);
        const bool sent = write(channel[1], hashes.data(), bytes) == ssize_t(bytes);
        // Exit status 0 only when the show returned 0 and every hash byte was written.
        _exit(status == 0 && sent ? 0 : 1);
    }
    // The parent must close its own write end, or read would never see end-of-file and the loop
    // below would block after the child exits.
    close(channel[1]);
    std::vector<uint64_t> hashes;
    uint64_t hash;
    while (read(channel[0], &hash, sizeof hash) == ssize_t(sizeof hash)) hashes.push_back(hash);
    close(channel[0]);
    int status = 0;
    // Waiting reaps the child and gives its exit status for the check below.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the show from " << pack_path;
    return hashes;
}

TEST(LooseFolder, ShowFromTheExtractedFolderPresentsTheSameFrames) {
    TempDir packed, loose;
    const std::string bin = QUILD_BINARY_DIR;
    // showkit writes quild.dat into the packed folder, and quildpack extract then unpacks that
    // file into the loose folder.
    ASSERT_EQ(
        std::system(
            (bin + "/showkit --no-audio " + packed.path.string() + " >/dev/null 2>&1").c_str()),
        0)
        << "showkit failed or is not built";
    const std::string pack_path = (packed.path / "quild.dat").string();
    ASSERT_EQ(std::system((bin + "/quildpack extract " + pack_path + " " + loose.path.string() +
                           " >/dev/null")
                              .c_str()),
              0);

    const std::vector<uint64_t> from_pack = show_frames(pack_path);
    // The loose folder holds no quild.dat, so this run is served from the extracted files.
    const std::vector<uint64_t> from_folder = show_frames((loose.path / "quild.dat").string());
    // More than 350 frames rules out both runs failing early and then matching trivially.
    ASSERT_GT(from_pack.size(), 350u);
    // Index of the first differing frame, for the failure message; it equals the shorter length
    // when one run is a prefix of the other.
    size_t first = 0;
    while (first < from_pack.size() && first < from_folder.size() &&
           from_pack[first] == from_folder[first])
        ++first;
    EXPECT_TRUE(from_folder == from_pack)
        << from_folder.size() << " frames from the folder, " << from_pack.size()
        << " from the pack; the first difference is frame " << first;
}

}  // namespace
}  // namespace quild
