// What decoding the soundtrack costs: CPU time to turn ten seconds of a file
// into 44,100 Hz stereo 16-bit, read in the audio callback's 1,024-frame
// blocks. Items are seconds of audio, so items_per_second is the speed as a
// multiple of real time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/soundtrack_decoder.h"

namespace {

constexpr double kSeconds = 10.0;

struct File {
    const char* name;
    const char* codec;  // ffmpeg options
    const char* extension;
    uint32_t rate;
    uint32_t channels;
};

const File kFiles[] = {
    {"wav_44k_stereo", "-c:a pcm_s16le", "wav", 44100, 2},  // passes through
    {"wav_48k_stereo", "-c:a pcm_s16le", "wav", 48000, 2},  // resampled
    {"wav_22k_mono", "-c:a pcm_s16le", "wav", 22050, 1},    // resampled, one channel
    {"mp3_44k_cbr", "-c:a libmp3lame -b:a 192k", "mp3", 44100, 2},
    {"mp3_48k_vbr", "-c:a libmp3lame -q:a 2", "mp3", 48000, 2},
    {"flac_48k", "-c:a flac", "flac", 48000, 2},
    {"vorbis_48k", "-c:a libvorbis -q:a 5", "ogg", 48000, 2},
    {"opus_48k", "-c:a libopus -b:a 128k", "opus", 48000, 2},
};

std::string make_file(const File& f) {
    const std::string dir = "/tmp/quild_decode_bench_" + std::to_string(getpid());
    std::system(("mkdir -p " + dir).c_str());
    const std::string path = dir + "/" + f.name + "." + f.extension;
    std::string channels = "0.3*sin(2*PI*440*t)+0.2*sin(2*PI*3520*t)";
    if (f.channels == 2) channels += "|" + channels;
    const std::string command = "ffmpeg -nostdin -y -loglevel error -f lavfi -i \"aevalsrc='" +
                                channels + "':s=" + std::to_string(f.rate) +
                                ":d=" + std::to_string(int(kSeconds)) + "\" " + f.codec + " " +
                                path;
    return std::system(command.c_str()) == 0 ? path : std::string();
}

void BM_Decode(benchmark::State& state, const File& f) {
    const std::string path = make_file(f);
    if (path.empty()) {
        state.SkipWithError("ffmpeg cannot make the file");
        return;
    }
    quild::media::SoundtrackDecoder decoder;
    if (!decoder.open(path)) {
        state.SkipWithError(decoder.error().c_str());
        return;
    }
    std::vector<uint8_t> block(1024 * 4);
    for (auto _ : state) {
        decoder.seek(0);
        size_t bytes = 0;
        while (size_t got = decoder.read(block.data(), block.size())) bytes += got;
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kSeconds));
    std::remove(path.c_str());
}

}  // namespace

int register_all = [] {
    for (const File& f : kFiles)
        benchmark::RegisterBenchmark(f.name, BM_Decode, f)->Unit(benchmark::kMillisecond);
    return 0;
}();
