// What --pipewire costs a frame and how late a consumer gets the picture.
// Needs a PipeWire daemon with a session manager (wireplumber) to link the
// nodes; without one it says so and measures nothing.
//
// A source node "quild_bench" is offered 300 pictures at 50 a second, and a
// consumer in this process (a plain pw_stream, as OBS or GStreamer's
// pipewiresrc read one) takes them: the show's 640 x 480 picture (offer),
// and an output's 1920 x 1080 picture written from rows of a wider pitch,
// as an output drawn into a window's texture hands it over, then sent. Time is CPU time of the
// whole process per picture: the show's copy, PipeWire's thread filling the buffer, and the
// consumer (which only reads each buffer's header) together, so an upper
// bound of quild's own cost. Counters: latency_us (mean) and latency_max_us,
// the consumer's receive time less the buffer's time stamp, the picture's
// presentation time; received and lost pictures.
#include <benchmark/benchmark.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pipewire/video_source.h"

namespace {

int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A consumer linked to the node `target`, noting each picture's delay.
struct Consumer {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    std::mutex mutex;
    std::vector<int64_t> delays_ns;

    static void on_process(void* data) {
        auto* self = static_cast<Consumer*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream);
        if (b == nullptr) return;
        const int64_t now = now_ns();
        auto* h = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(b->buffer, SPA_META_Header, sizeof(spa_meta_header)));
        if (h != nullptr) {
            std::lock_guard lock(self->mutex);
            self->delays_ns.push_back(now - int64_t(h->pts));
        }
        pw_stream_queue_buffer(self->stream, b);
    }

    // Buffers with a header, for the time stamp.
    static void on_param(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<Consumer*>(data);
        if (param == nullptr || id != SPA_PARAM_Format) return;
        uint8_t space[256];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof space);
        const spa_pod* meta = static_cast<const spa_pod*>(
            spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                       SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
                                       SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
        pw_stream_update_params(self->stream, &meta, 1);
    }

    bool open(const char* target, int32_t width, int32_t height) {
        loop = pw_thread_loop_new("bench-consumer", nullptr);
        context = pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0);
        pw_thread_loop_start(loop);
        pw_thread_loop_lock(loop);
        core = pw_context_connect(context, nullptr, 0);
        if (core == nullptr) {
            pw_thread_loop_unlock(loop);
            return false;
        }
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.process = on_process;
            e.param_changed = on_param;
            return e;
        }();
        stream = pw_stream_new(core, "bench-consumer",
                               pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                 "Capture", PW_KEY_TARGET_OBJECT, target, nullptr));
        pw_stream_add_listener(stream, &listener, &events, this);
        uint8_t space[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof space);
        spa_video_info_raw info{};
        info.format = SPA_VIDEO_FORMAT_BGRx;
        info.size.width = uint32_t(width);
        info.size.height = uint32_t(height);
        const spa_pod* params[1] = {spa_format_video_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
        pw_stream_connect(stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                          params, 1);
        pw_thread_loop_unlock(loop);
        return true;
    }

    bool streaming() {
        pw_thread_loop_lock(loop);
        const bool on = pw_stream_get_state(stream, nullptr) == PW_STREAM_STATE_STREAMING;
        pw_thread_loop_unlock(loop);
        return on;
    }

    ~Consumer() {
        if (loop != nullptr) pw_thread_loop_stop(loop);
        if (stream != nullptr) pw_stream_destroy(stream);
        if (core != nullptr) pw_core_disconnect(core);
        if (context != nullptr) pw_context_destroy(context);
        if (loop != nullptr) pw_thread_loop_destroy(loop);
    }
};

// Arguments: width, height, and the pitch of the rows handed over (0: the
// whole picture at once, with offer).
void BM_PipeWire(benchmark::State& state) {
    pw_init(nullptr, nullptr);
    const int32_t width = int32_t(state.range(0)), height = int32_t(state.range(1));
    const int32_t pitch = int32_t(state.range(2));
    quild::platform::VideoSourceSettings settings;
    settings.node_name = "quild_bench";
    settings.width = width;
    settings.height = height;
    std::string error;
    auto source = quild::platform::VideoSource::open(settings, error);
    if (source == nullptr) {
        state.SkipWithError(("no PipeWire: " + error).c_str());
        return;
    }
    Consumer consumer;
    if (!consumer.open("quild_bench", width, height)) {
        state.SkipWithError("the consumer cannot connect");
        return;
    }
    const int32_t row = pitch > 0 ? pitch : width;
    std::vector<uint32_t> picture(size_t(row) * size_t(height), 0x336699);
    const auto hand_over = [&] {
        if (pitch > 0) {
            source->write(picture.data(), pitch);
            source->send(now_ns() / 1000);
        } else {
            source->offer(picture.data(), now_ns() / 1000);
        }
    };
    // Until the session manager has linked them.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(consumer.streaming() && source->counts().streaming)) {
        if (std::chrono::steady_clock::now() > give_up) {
            state.SkipWithError("the nodes were not linked: is wireplumber running?");
            return;
        }
        hand_over();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard lock(consumer.mutex);
        consumer.delays_ns.clear();
    }
    const uint64_t sent_before = source->counts().sent;
    int64_t next = now_ns();
    int i = 0;
    for (auto _ : state) {
        picture[size_t(i++ % height) * size_t(row)] ^= 0xFFFFFF;
        hand_over();
        next += 20'000'000;
        std::this_thread::sleep_for(std::chrono::nanoseconds(next - now_ns()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(consumer.mutex);
    const auto& d = consumer.delays_ns;
    double sum = 0;
    for (int64_t x : d) sum += double(x);
    state.counters["received"] = double(d.size());
    state.counters["lost"] =
        double(state.iterations()) - double(source->counts().sent - sent_before);
    state.counters["latency_us"] = d.empty() ? 0 : sum / double(d.size()) / 1000;
    state.counters["latency_max_us"] =
        d.empty() ? 0 : double(*std::max_element(d.begin(), d.end())) / 1000;
}
BENCHMARK(BM_PipeWire)
    ->ArgNames({"width", "height", "pitch"})
    ->Args({640, 480, 0})
    ->Args({1920, 1080, 2048})
    ->Iterations(300)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
