#include "media/sound_source.h"

#include <fstream>

namespace quild::media {

namespace {

// An ID3v2 tag or an MPEG audio frame header at the very start.
bool starts_like_mp3(const std::string& path) {
    unsigned char head[3] = {};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
    return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

bool named_mp3(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".mp3";
}

}  // namespace

std::unique_ptr<SoundSource> open_sound_source(const std::string& path, std::string& error) {
    if (!std::ifstream(path, std::ios::binary).good()) {
        error = "cannot open the file";
        return nullptr;
    }
    if (starts_like_mp3(path)) return open_mp3_source(path, error);
    // A file named .mp3 is tried as one first (mpg123 also finds frames
    // behind leading junk), then as anything libsndfile reads; other names
    // the other way round. The reason given is the one for the name.
    std::string mp3_error;
    std::string sndfile_error;
    const bool mp3_name = named_mp3(path);
    if (mp3_name) {
        if (auto source = open_mp3_source(path, mp3_error)) return source;
    }
    if (auto source = open_sndfile_source(path, sndfile_error)) return source;
    if (!mp3_name) {
        if (auto source = open_mp3_source(path, mp3_error)) return source;
    }
    // libsndfile leaves its error empty when it hands an mp3 over.
    error = mp3_name || sndfile_error.empty() ? mp3_error : sndfile_error;
    return nullptr;
}

}  // namespace quild::media
