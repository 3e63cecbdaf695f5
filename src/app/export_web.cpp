/*
 * Exports the show as a static web page in five steps, and the first one that fails stops the
 * export with its message and exit code 1. It checks that the web build, a browser-playable
 * soundtrack and any --score file exist, then gathers the show's members from a pack file or a
 * loose folder. It lets each feature refuse what a browser cannot play, then copies the page files
 * and writes the members as show.pack compressed to show.pack.gz. Last it writes show.json, naming
 * the pack, soundtrack and score. JPEG members are replaced by TGA pictures with row differences
 * as they are gathered.
 */
#include "app/export_web.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/whole_file.h"
#include "events/sequence.h"
#include "resources/image.h"
#include "resources/image_encode.h"
#include "resources/picture_rows.h"
#include "show/feature.h"

namespace quild::app {

namespace {

namespace fs = std::filesystem;

// The page and program `bash scripts/web` leaves in the build folder.
constexpr const char* kWebFiles[] = {"index.html", "quild_page.js", "quild_page.css", "quild.js",
                                     "quild.wasm"};
// Soundtracks a browser decodes itself.
constexpr const char* kBrowserSound[] = {".mp3", ".ogg", ".oga", ".opus", ".flac", ".wav"};

bool write_file(const fs::path& path, const void* data, size_t size, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    // The error is set only after close, because close flushes buffered bytes and a failed flush
    // also marks the stream bad.
    if (!out) error = "cannot write " + path.string();
    return bool(out);
}

bool upper_ends_with_jpg(const std::string& name) {
    // Only the last three characters are examined, so a name such as "x.jpeg" is not treated as a
    // JPEG.
    return name.size() >= 3 && pack_lookup_name(name.substr(name.size() - 3)) == "JPG";
}

// The picture of a JPEG member as the native decoder makes it, as a TGA with
// its rows as differences (resources/picture_rows.h); the
// bytes stay as they are when they do not decode (the page then reports the
// member as the native show would).
void decode_for_page(const fs::path& file, uint64_t offset, PackMember& member) {
    if (!upper_ends_with_jpg(member.name)) return;
    Image image;
    std::string ignored;
    // The decoder reads the JPEG in place, at `offset` in `file`, for the member's size. Any
    // result other than 1 leaves the bytes untouched.
    if (decode_jpeg(file.string(), int32_t(offset), uint32_t(member.bytes.size()), image,
                    &ignored) != 1)
        return;
    std::vector<uint8_t> tga = tga_with_row_differences(encode_tga(image));
    // An empty TGA encoding also leaves the original bytes.
    if (!tga.empty()) member.bytes = std::move(tga);
}

bool members_of_pack_file(const std::string& path, std::vector<PackMember>& members,
                          std::string& error) {
    PackDirectory dir;
    if (!pack_parse_directory(path, dir, error)) return false;
    Pack pack;
    pack.path = path;
    pack.dir = dir;
    for (int i = 0; i < dir.count; ++i) {
        PackMember member;
        member.name = std::string(pack_entry_name(dir, i));
        // The buffer is sized from the directory's entry before it is read into.
        member.bytes.resize(dir.sizes[size_t(i)]);
        MemberFile file;
        const bool read = pack_open_entry(pack, i, file) &&
                          member_read(file, member.bytes.data(), member.bytes.size());
        // The member is closed whether or not the read succeeded.
        member_close(file);
        if (!read) {
            error = "cannot read " + member.name + " from " + path;
            return false;
        }
        // The pack file and the entry's offset are passed so the decoder can read the JPEG
        // straight from the pack.
        decode_for_page(path, pack_entry_offset(dir, i), member);
        members.push_back(std::move(member));
    }
    return true;
}

bool members_of_folder(const fs::path& folder, std::vector<PackMember>& members,
                       std::string& error) {
    std::vector<std::string> files;
    std::error_code ec;
    // Iteration uses an error_code, so the first error ends the loop and is reported after it.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path().lexically_relative(folder).generic_string());
    }
    if (ec) {
        error = "cannot read the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // Sorting gives the same member order on every export, whatever order the file system lists
    // files in.
    std::sort(files.begin(), files.end());
    for (const std::string& relative : files) {
        PackMember member;
        member.name = relative;
        // Member names use backslashes, so relative paths are converted. For example,
        // "quild/run.txt" becomes "quild\run.txt".
        std::replace(member.name.begin(), member.name.end(), '/', '\\');
        if (!read_whole_file((folder / relative).string(), member.bytes)) {
            error = "cannot read " + (folder / relative).string();
            return false;
        }
        // The offset is 0 because each loose file holds only that one member.
        decode_for_page(folder / relative, 0, member);
        members.push_back(std::move(member));
    }
    return true;
}

// `from` gzip-compressed into `to`, read and written a chunk at a time.
bool gzip_file(const fs::path& from, const fs::path& to, std::string& error) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    // The output is opened only when the input opened, at compression level 9. A failure in either
    // leaves `ok` false and skips the loop.
    gzFile out = in != nullptr ? gzopen(to.c_str(), "wb9") : nullptr;
    bool ok = out != nullptr;
    uint8_t chunk[1 << 16];
    // The loop ends at the end of the input or at the first short write.
    for (size_t n; ok && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        ok = gzwrite(out, chunk, unsigned(n)) == int(n);
    // A read error that ended the loop early fails the export. gzclose is checked because it
    // writes the last compressed data.
    if (in != nullptr && std::ferror(in)) ok = false;
    if (out != nullptr && gzclose(out) != Z_OK) ok = false;
    if (in != nullptr) std::fclose(in);
    if (!ok) error = "cannot write " + to.string();
    return ok;
}

std::string lower(std::string text) {
    // Only ASCII letters are lowered, which is enough for file extensions.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A JSON string of `text` (names of files this export wrote: plain ASCII).
std::string json_text(const std::string& text) {
    return "\"" + text + "\"";
}

// Counts only the folder's top-level files and ignores any errors, so the size printed covers the
// page files written directly in `out`.
uint64_t folder_bytes(const fs::path& folder) {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) total += entry.file_size(ec);
    return total;
}

bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// The web build is there, browsers play the soundtrack, the score is there.
bool check_inputs(const RunSettings& settings, const fs::path& soundtrack, std::string& error) {
    std::error_code ec;
    const fs::path build(settings.web_build);
    // Every page file must exist in the build folder; the first missing one names itself in the
    // error.
    for (const char* name : kWebFiles) {
        if (!fs::is_regular_file(build / name, ec))
            return fail(error, "no web build in " + build.string() + " (" + name +
                                   " is missing): run bash scripts/web first, or give "
                                   "--web-build DIR");
    }
    const std::string sound_ext = lower(soundtrack.extension().string());
    // The extension is checked only when the soundtrack file exists. A missing soundtrack is not
    // an error here, and write_manifest warns about it later.
    if (fs::is_regular_file(soundtrack, ec) &&
        std::find(std::begin(kBrowserSound), std::end(kBrowserSound), sound_ext) ==
            std::end(kBrowserSound))
        return fail(error, "browsers do not play " + soundtrack.string() +
                               ": give --soundtrack an mp3, Ogg, Opus, FLAC or WAV file");
    if (!settings.score_file.empty() && !fs::is_regular_file(settings.score_file, ec))
        return fail(error, "cannot read score " + settings.score_file);
    return true;
}

// A feature whose part of the score a browser cannot play as this build
// does (a video clip) refuses the export with its reason. The score is
// --score's, or the pack's.
bool features_allow(const RunSettings& settings, const std::vector<PackMember>& members,
                    std::string& error) {
    std::string text;
    if (!settings.score_file.empty()) {
        // If the file cannot be read, `text` stays empty and an empty score is loaded.
        read_whole_file(settings.score_file, text);
    } else {
        // Names are compared after pack_lookup_name, and a later match replaces an earlier one.
        for (const PackMember& member : members)
            if (pack_lookup_name(member.name) == pack_lookup_name(kLooseScore))
                text.assign(member.bytes.begin(), member.bytes.end());
    }
    Sequence score;
    load_sequence_text(score, text);
    for (const Feature* feature : built_in_features()) {
        // Features without refuse_web are skipped, and the first non-empty reason refuses the
        // whole export.
        if (feature->refuse_web == nullptr) continue;
        const std::string why = feature->refuse_web(score);
        if (!why.empty()) return fail(error, why);
    }
    return true;
}

// The page and program, and the pack written by the writer every pack is
// made with, then compressed beside it.
bool write_page_and_pack(const RunSettings& settings, const std::vector<PackMember>& members,
                         const fs::path& out, std::string& error) {
    std::error_code ec;
    // An existing folder is not an error.
    fs::create_directories(out, ec);
    if (ec) return fail(error, "cannot create " + out.string() + ": " + ec.message());
    const fs::path build(settings.web_build);
    for (const char* name : kWebFiles) {
        // Overwriting lets a repeat export go into the same folder.
        fs::copy_file(build / name, out / name, fs::copy_options::overwrite_existing, ec);
        if (ec) return fail(error, "cannot copy " + (build / name).string() + ": " + ec.message());
    }
    const fs::path raw_pack = out / "show.pack";
    // pack_write fills `error` itself when it fails.
    if (!pack_write(raw_pack.string(), members, &error)) return false;
    const bool packed = gzip_file(raw_pack, out / "show.pack.gz", error);
    // The uncompressed pack is removed whether or not compression succeeded, so at most
    // show.pack.gz stays in the page.
    fs::remove(raw_pack, ec);
    return packed;
}

// Copies `from` into the page as `name`; the manifest's value for it, or
// "null" when there is nothing to copy.
bool copy_into_page(const fs::path& from, const fs::path& out, const std::string& name,
                    std::string& value, std::string& error) {
    std::error_code ec;
    fs::copy_file(from, out / name, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(error, "cannot copy " + from.string() + ": " + ec.message());
    value = json_text(name);
    return true;
}

// The soundtrack and score beside the page, and show.json naming them.
bool write_manifest(const RunSettings& settings, const fs::path& soundtrack, const fs::path& out,
                    std::string& error) {
    std::error_code ec;
    // "null" is the JSON literal written when there is no soundtrack, so it is not quoted.
    std::string sound = "null";
    if (fs::is_regular_file(soundtrack, ec)) {
        // The copy's name is "soundtrack" plus the lowered extension. For example, "Song.MP3"
        // becomes "soundtrack.mp3".
        const std::string name = "soundtrack" + lower(soundtrack.extension().string());
        if (!copy_into_page(soundtrack, out, name, sound, error)) return false;
    } else {
        // A missing soundtrack is only a warning, and the manifest then says "soundtrack": null.
        std::fprintf(stderr, "quild: warning: no soundtrack %s; the page plays the show silent\n",
                     soundtrack.c_str());
    }
    std::string score = "null";
    // Only a --score file is copied; without one the manifest's score stays null.
    if (!settings.score_file.empty() &&
        !copy_into_page(settings.score_file, out, "score.txt", score, error))
        return false;
    // With both files present, this gives, for example, {"pack": "show.pack.gz", "soundtrack":
    // "soundtrack.mp3", "score": "score.txt"} over several lines.
    const std::string manifest = "{\n  \"pack\": \"show.pack.gz\",\n  \"soundtrack\": " + sound +
                                 ",\n  \"score\": " + score + "\n}\n";
    return write_file(out / "show.json", manifest.data(), manifest.size(), error);
}

}  // namespace

bool web_pack_members(const std::string& pack_path, std::vector<PackMember>& members,
                      std::string& error) {
    std::error_code ec;
    // A regular file at the path is read as a pack. Otherwise pack_read_directory decides whether
    // the members lie loose in a folder.
    if (fs::is_regular_file(pack_path, ec)) return members_of_pack_file(pack_path, members, error);
    const fs::path folder = fs::path(pack_path).parent_path();
    Pack loose;
    loose.path = pack_path;
    LoadStatus status;
    pack_read_directory(loose, status);
    if (!pack_is_loose(loose)) {
        error = "there is no show pack " + pack_path + " (and no quild/run.txt beside it)";
        return false;
    }
    return members_of_folder(loose.folder, members, error);
}

int export_web(const RunSettings& settings) {
    const fs::path soundtrack(soundtrack_path(settings));
    const fs::path out(settings.export_web);
    std::vector<PackMember> members;
    std::string error;
    // The steps run in order and short-circuit, so nothing is written to `out` until the inputs,
    // members and features have all passed.
    if (!check_inputs(settings, soundtrack, error) ||
        !web_pack_members(pack_path(settings), members, error) ||
        !features_allow(settings, members, error) ||
        !write_page_and_pack(settings, members, out, error) ||
        !write_manifest(settings, soundtrack, out, error)) {
        std::fprintf(stderr, "quild: %s\n", error.c_str());
        return 1;
    }
    std::printf(
        "quild: wrote the show's page to %s (%.1f MB); serve it with\n"
        "  python3 -m http.server -d %s 8000\nand open http://localhost:8000/\n",
        out.c_str(), double(folder_bytes(out)) / 1e6, out.c_str());
    return 0;
}

}  // namespace quild::app
