/*
 * Keeps packed snapshots on disk and picks the folder they belong in. A folder is named by a hash
 * of the show's bytes (a pack file, or the loose folder's relevant files), the running executable,
 * the frame rate and the snapshot layout. Each file carries a stamp derived from that folder name
 * and its own show time and frame count, which `load_seek_point` checks before any bytes are
 * handed out. Writes go through a temporary name and a rename; a new show folder also prunes the
 * least recently written ones beside it.
 */
#include "shell/seek_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/content_hash.h"
#include "core/whole_file.h"

namespace quild {
namespace {

namespace fs = std::filesystem;

constexpr size_t kKeptShows = 4;  // show directories kept beside the newest

// A snapshot file starts with a stamp that says whose it is: the show
// directory's name (which stands for the show, the build and the frame rate),
// the show time and the frame count. A file copied in from elsewhere, or
// renamed, does not match its stamp and is never restored.
constexpr char kStampMagic[8] = {'Q', 'U', 'I', 'L', 'D', 'S', 'T', 'P'};
// 28 bytes: 8 of magic, 8 of owner hash, 4 of show time, 8 of frame count, all copied in host byte
// order.
constexpr size_t kStampBytes = sizeof kStampMagic + 8 + 4 + 8;

// The stamp a snapshot of `point` at `file` carries.
std::array<uint8_t, kStampBytes> make_stamp(const fs::path& file, const SeekPoint& point) {
    std::array<uint8_t, kStampBytes> stamp{};
    // The owner is the hash of the parent folder's name, so the same file inside another show's
    // folder gets a different stamp.
    const std::string show = file.parent_path().filename().string();
    const uint64_t owner = content_hash(show.data(), show.size());
    uint8_t* at = stamp.data();
    std::memcpy(at, kStampMagic, sizeof kStampMagic);
    at += sizeof kStampMagic;
    std::memcpy(at, &owner, 8);
    std::memcpy(at + 8, &point.show_time, 4);
    std::memcpy(at + 12, &point.frames, 8);
    return stamp;
}

// Removes the least recently used show directories beside `directory`.
void prune_siblings(const fs::path& directory) {
    // Errors land in `ec` and are not reported; a failed listing or removal just leaves folders in
    // place.
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> shows;
    for (const auto& entry : fs::directory_iterator(directory.parent_path(), ec)) {
        // The current folder is never counted or removed.
        if (!entry.is_directory(ec) || entry.path() == directory) continue;
        shows.emplace_back(entry.last_write_time(ec), entry.path());
    }
    if (shows.size() <= kKeptShows) return;
    // Pairs sort by write time first, oldest at the front; with 6 siblings the loop removes the 2
    // oldest and keeps 4.
    std::sort(shows.begin(), shows.end());
    for (size_t i = 0; i + kKeptShows < shows.size(); ++i) fs::remove_all(shows[i].second, ec);
}

// ASCII-only, so names match whatever their case.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A show played from a loose folder: every file a member name can reach (the
// colour table and the quild/ tree, in any case), by path and bytes.
uint64_t folder_fingerprint(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Generic form uses '/', so the "quild/" prefix test holds on any platform; the original
        // spelling is kept for hashing and opening.
        const std::string relative = fs::relative(it->path(), folder, ec).generic_string();
        const std::string name = lower(relative);
        if (name == "coltab.dat" || name.rfind("quild/", 0) == 0) files.push_back(relative);
    }
    // No matching file gives 0, which `seek_store_directory` takes as "no store".
    if (files.empty()) return 0;
    // Sorting makes the hash independent of the order the directory listing returns.
    std::sort(files.begin(), files.end());
    ContentHash h;
    for (const std::string& relative : files) {
        h.add_bytes(relative);
        h.add_word(file_fingerprint((folder / relative).string()));
    }
    return h.value;
}

}  // namespace

bool store_seek_point(const std::string& directory, SeekPoint& point, std::string& error) {
    std::error_code ec;
    // Tested before creating, so pruning runs only when this show's folder first appears.
    const bool fresh = !fs::exists(directory, ec);
    fs::create_directories(directory, ec);
    if (ec) {
        error = "cannot create " + directory + ": " + ec.message();
        return false;
    }
    if (fresh) prune_siblings(directory);
    char name[64];
    // Show time 62340 at frame 6235 gives "000062340-6235.snap"; the nine-digit padding makes
    // names sort by show time.
    std::snprintf(name, sizeof name, "%09" PRId32 "-%" PRIu64 ".snap", point.show_time,
                  point.frames);
    const fs::path final_path = fs::path(directory) / name;
    const fs::path temporary = fs::path(directory) / (std::string(name) + ".part");
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error = "cannot write " + temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    // Built from the final path, so the stamp names the folder the file ends up in, not the
    // temporary name.
    const std::array<uint8_t, kStampBytes> stamp = make_stamp(final_path, point);
    bool ok = std::fwrite(stamp.data(), 1, stamp.size(), f) == stamp.size();
    ok = ok && std::fwrite(point.packed.data(), 1, point.packed.size(), f) == point.packed.size();
    // `fclose` runs even after a failed write, and its own failure also fails the store.
    ok = std::fclose(f) == 0 && ok;
    if (ok) fs::rename(temporary, final_path, ec);
    if (!ok || ec) {
        error = "cannot write " + final_path.string();
        // Any failure removes the ".part" file so it is not left behind.
        fs::remove(temporary, ec);
        return false;
    }
    // `file` is set only on success.
    point.file = final_path.string();
    return true;
}

bool load_seek_point(SeekPoint& point, std::string& why) {
    std::vector<uint8_t> bytes;
    if (point.file.empty() || !read_whole_file(point.file, bytes)) {
        why = "cannot be read";
        return false;
    }
    if (bytes.size() < kStampBytes) {
        why = "cut short";
        return false;
    }
    // The expected stamp comes from the point's folder and its listed time and count, so a renamed
    // file fails the full comparison.
    const std::array<uint8_t, kStampBytes> stamp = make_stamp(point.file, point);
    // The magic alone is compared first, to tell a damaged file from one stamped for someone else.
    if (std::memcmp(bytes.data(), stamp.data(), sizeof kStampMagic) != 0) {
        why = "damaged: no snapshot stamp";
        return false;
    }
    if (std::memcmp(bytes.data(), stamp.data(), stamp.size()) != 0) {
        why = "written for another show, build or time";
        return false;
    }
    // Still compressed; `unpack_snapshot` checks the rest.
    point.packed.assign(bytes.begin() + kStampBytes, bytes.end());
    return true;
}

std::vector<SeekPoint> list_seek_points(const std::string& directory) {
    std::vector<SeekPoint> points;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        const std::string name = entry.path().filename().string();
        int32_t show_time = 0;
        uint64_t frames = 0;
        char tail[8] = {};
        // A temporary "…snap.part" reads its tail as "snap." and fails the comparison, so
        // half-written files are never listed.
        if (std::sscanf(name.c_str(), "%9" SCNd32 "-%" SCNu64 ".%5s", &show_time, &frames, tail) !=
                3 ||
            std::strcmp(tail, "snap") != 0)
            continue;
        SeekPoint point;
        point.show_time = show_time;
        point.frames = frames;
        point.file = entry.path().string();
        points.push_back(std::move(point));
    }
    // `std::sort` is not stable: points with equal show times come out in no set order.
    std::sort(points.begin(), points.end(),
              [](const SeekPoint& a, const SeekPoint& b) { return a.show_time < b.show_time; });
    return points;
}

uint64_t file_fingerprint(const std::string& path) {
    // Folders and missing paths give 0, which is how `seek_store_directory` falls back to the
    // loose folder.
    if (std::error_code ec; !fs::is_regular_file(path, ec)) return 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    ContentHash h;
    uint64_t total = 0;
    // One 64 KiB buffer per thread, off the stack and not shared between concurrent callers.
    static thread_local uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        h.add_words(chunk, n);
        total += n;
    }
    std::fclose(f);
    // The total size is added after the content bytes.
    h.add_word(total);
    return h.value;
}

std::string seek_store_directory(const std::string& pack_path, int32_t grid_fps, uint64_t variant) {
    std::string root;
    // An empty XDG_CACHE_HOME counts as unset.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
        root = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        root = std::string(home) + "/.cache";
    } else {
        return {};
    }
    uint64_t pack = file_fingerprint(pack_path);
    if (pack == 0) pack = folder_fingerprint(fs::path(pack_path).parent_path());
    // Hashing the running executable gives every rebuild a folder of its own.
    const uint64_t build = file_fingerprint("/proc/self/exe");
    // Either hash missing gives an empty path, which leaves snapshots in memory only.
    if (pack == 0 || build == 0) return {};
    ContentHash key;
    key.add_word(pack);
    key.add_word(build);
    key.add_word(uint64_t(grid_fps));
    // Changing the layout gives a new folder instead of files that would fail to unpack.
    key.add_word(kSnapshotLayout);
    // A plain show keeps the folder it had.
    if (variant != 0) key.add_word(variant);
    char name[32];
    // 16 hex digits, zero-padded: a key of 0x1f becomes "000000000000001f".
    std::snprintf(name, sizeof name, "%016" PRIx64, key.value);
    return (fs::path(root) / "quild" / "seek" / name).string();
}

}  // namespace quild
