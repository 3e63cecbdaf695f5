/*
 * Publishes the show's pictures as a PipeWire video source node that runs on its own PipeWire
 * thread loop. The show's thread copies a picture into back_, and send swaps back_ with front_
 * under mutex_, marks it waiting and signals the wake event. On the loop's thread, on_wake starts
 * a cycle, and on_process copies front_ into a dequeued stream buffer along with its time header.
 * on_state keeps streaming_ current, which gates the copying in write and the counting of replaced
 * pictures.
 */
#include "platform/pipewire/video_source.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/buffers.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace quild::platform {
namespace {

// Buffers the stream keeps between quild and its consumers: one being
// filled, one being read, and one spare, so that a consumer that holds a
// picture for a frame costs none.
constexpr int32_t kMinBuffers = 3;
constexpr int32_t kMaxBuffers = 8;

class PipeWireSource final : public VideoSource {
  public:
    explicit PipeWireSource(const VideoSourceSettings& settings) : settings_(settings) {
        // One picture in packed BGRx bytes, e.g. 640 x 480 x 4 = 1,228,800; both vectors are sized
        // once here, so write and send never allocate.
        frame_bytes_ = size_t(settings.width) * size_t(settings.height) * 4;
        back_.assign(frame_bytes_, 0);
        front_.assign(frame_bytes_, 0);
    }

    ~PipeWireSource() override {
        // Stopping the loop first ends PipeWire's thread, so no callback touches the stream while
        // the stream, core and context are torn down; each null check covers a connect that failed
        // partway.
        if (loop_ != nullptr) pw_thread_loop_stop(loop_);
        if (stream_ != nullptr) pw_stream_destroy(stream_);
        if (core_ != nullptr) pw_core_disconnect(core_);
        if (context_ != nullptr) pw_context_destroy(context_);
        if (loop_ != nullptr) pw_thread_loop_destroy(loop_);
    }

    bool connect(std::string& error);

    void offer(const uint32_t* pixels, int64_t at_us) override {
        write(pixels, settings_.width);
        send(at_us);
    }

    // Into the show's own buffer, without holding the lock; `send` then
    // trades it with the newest picture's. Until a consumer links, no
    // picture is taken, so none is copied (8 MB a frame at 1920 x 1080).
    void write(const uint32_t* pixels, int32_t pitch) override {
        // streaming_ stays false until on_state sees the stream streaming, so before a consumer
        // links, nothing is copied, written_ stays false, and send does nothing.
        if (!streaming_.load(std::memory_order_relaxed)) return;
        const size_t row_bytes = size_t(settings_.width) * 4;
        written_ = true;
        if (pitch == settings_.width) {
            std::memcpy(back_.data(), pixels, frame_bytes_);
            return;
        }
        // Row y starts y * pitch pixels into the source but lands y * width * 4 bytes into back_.
        for (int32_t y = 0; y < settings_.height; ++y)
            std::memcpy(back_.data() + size_t(y) * row_bytes, pixels + size_t(y) * size_t(pitch),
                        row_bytes);
    }

    void send(int64_t at_us) override {
        // After a trade the show's buffer holds an older picture: only a
        // newly written one goes.
        if (!written_) return;
        // Cleared before the trade, so a second send without a write offers nothing.
        written_ = false;
        offered_.fetch_add(1, std::memory_order_relaxed);
        {
            std::lock_guard lock(mutex_);
            // The vectors' contents are swapped, not copied: front_ gets the new picture, and
            // back_ gets an older one that the next write overwrites.
            back_.swap(front_);
            // Before a consumer links, no picture is taken: none is lost.
            if (waiting_ && streaming_.load(std::memory_order_relaxed))
                replaced_.fetch_add(1, std::memory_order_relaxed);
            // If waiting_ was still true above, on_process never took the previous picture, and
            // this one replaced it.
            waiting_ = true;
            front_us_ = at_us;
            ++front_seq_;
        }
        // Runs on_wake on the loop's thread; the lock is released before this, so on_process,
        // which takes the lock, is not held up.
        pw_loop_signal_event(pw_thread_loop_get_loop(loop_), wake_);
    }

    VideoSourceCounts counts() const override {
        VideoSourceCounts c;
        c.offered = offered_.load(std::memory_order_relaxed);
        c.sent = sent_.load(std::memory_order_relaxed);
        c.replaced = replaced_.load(std::memory_order_relaxed);
        c.dropped = dropped_.load(std::memory_order_relaxed);
        c.streaming = streaming_.load(std::memory_order_relaxed);
        return c;
    }

  private:
    static void on_wake(void* data, uint64_t) {
        auto* self = static_cast<PipeWireSource*>(data);
        // A driving stream runs the graph now; one driven by another node
        // takes the picture at that node's next cycle.
        if (self->streaming_.load(std::memory_order_relaxed) && pw_stream_is_driving(self->stream_))
            pw_stream_trigger_process(self->stream_);
    }

    static void on_state(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<PipeWireSource*>(data);
        // Any state other than streaming clears the flag and stops write's copies.
        self->streaming_.store(state == PW_STREAM_STATE_STREAMING, std::memory_order_relaxed);
    }

    // Once a consumer agreed on the format: buffers of whole pictures, each
    // with a header for its time.
    static void on_param(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<PipeWireSource*>(data);
        if (param == nullptr || id != SPA_PARAM_Format) return;
        uint8_t space[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof space);
        // Rows are packed: e.g. 640 * 4 = 2560 bytes a row, so 2560 * 480 = 1,228,800 bytes a
        // buffer, the same as frame_bytes_.
        const int32_t stride = self->settings_.width * 4;
        const spa_pod* params[2];
        // Between 3 and 8 buffers (3 preferred), one data block each, in plain memory or a memfd.
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(kMinBuffers, kMinBuffers, kMaxBuffers),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
            SPA_POD_Int(stride * self->settings_.height), SPA_PARAM_BUFFERS_stride,
            SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
        // A spa_meta_header on each buffer, where on_process writes the time and the sequence
        // number.
        params[1] = static_cast<const spa_pod*>(
            spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                       SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
                                       SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
        pw_stream_update_params(self->stream_, params, 2);
    }

    // PipeWire's thread: the waiting picture into a buffer of the stream.
    static void on_process(void* data) {
        auto* self = static_cast<PipeWireSource*>(data);
        {
            std::lock_guard lock(self->mutex_);
            // No new picture since the last one taken: no buffer is dequeued this cycle.
            if (!self->waiting_) return;
        }
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
        // The consumers hold every buffer: the waiting picture is given up and counted as dropped,
        // not kept for the next cycle.
        if (b == nullptr) {
            std::lock_guard lock(self->mutex_);
            self->waiting_ = false;
            self->dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        spa_buffer* buffer = b->buffer;
        spa_data& d = buffer->datas[0];
        auto* header = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
        const uint32_t stride = uint32_t(self->settings_.width) * 4;
        // A buffer that has no mapped memory, or is smaller than one picture, gets no copy and is
        // queued back with size 0, counted as dropped.
        const bool fits = d.data != nullptr && d.maxsize >= self->frame_bytes_;
        {
            std::lock_guard lock(self->mutex_);
            // Copied under the lock, so send cannot swap front_ mid-copy; this is the wait that
            // send may have.
            if (fits) std::memcpy(d.data, self->front_.data(), self->frame_bytes_);
            if (header != nullptr) {
                // at_us is in microseconds and pts in nanoseconds: 1,000,000 us becomes
                // 1,000,000,000 ns.
                header->pts = self->front_us_ * 1000;
                header->flags = 0;
                header->seq = self->front_seq_;
                header->dts_offset = 0;
            }
            self->waiting_ = false;
        }
        d.chunk->offset = 0;
        d.chunk->stride = int32_t(stride);
        d.chunk->size = fits ? uint32_t(self->frame_bytes_) : 0;
        pw_stream_queue_buffer(self->stream_, b);
        (fits ? self->sent_ : self->dropped_).fetch_add(1, std::memory_order_relaxed);
    }

    // Built at compile time; only state, param and process events are handled, and the listener
    // added in connect refers to this table for the stream's whole life.
    static constexpr pw_stream_events kEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = on_state;
        e.param_changed = on_param;
        e.process = on_process;
        return e;
    }();

    VideoSourceSettings settings_;
    size_t frame_bytes_ = 0;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_hook listener_{};
    spa_source* wake_ = nullptr;

    // Guards front_, front_us_, front_seq_ and waiting_, which the show's thread and PipeWire's
    // thread share.
    std::mutex mutex_;
    std::vector<uint8_t> back_;   // the show's thread's
    bool written_ = false;        // back_ holds a picture not yet sent (show's thread)
    std::vector<uint8_t> front_;  // the newest picture, under mutex_
    int64_t front_us_ = 0;
    uint64_t front_seq_ = 0;
    bool waiting_ = false;  // front_ is not yet in a buffer

    std::atomic<uint64_t> offered_{0};
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> replaced_{0};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<bool> streaming_{false};
};

bool PipeWireSource::connect(std::string& error) {
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("quild-pipewire", nullptr);
    if (loop_ == nullptr) {
        error = std::string("cannot start PipeWire's thread: ") + std::strerror(errno);
        return false;
    }
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    if (context_ == nullptr || pw_thread_loop_start(loop_) != 0) {
        error = std::string("cannot start PipeWire: ") + std::strerror(errno);
        return false;
    }
    // The loop's thread is already running, so the loop is locked while the core, the stream and
    // the listener are set up from this thread.
    pw_thread_loop_lock(loop_);
    bool ok = false;
    core_ = pw_context_connect(context_, nullptr, 0);
    if (core_ == nullptr) {
        error = std::string("no PipeWire daemon to connect to (") + std::strerror(errno) + ")";
    } else {
        ok = true;
        wake_ = pw_loop_add_event(pw_thread_loop_get_loop(loop_), on_wake, this);
        const std::string rate = std::to_string(settings_.fps);
        // A camera-like video source; NODE_DRIVER, together with the DRIVER flag below, makes this
        // node drive the graph, so cycles follow the pictures.
        pw_properties* props = pw_properties_new(
            PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
            "Capture", PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_NODE_NAME, settings_.node_name.c_str(),
            PW_KEY_NODE_DESCRIPTION, "quild show output", PW_KEY_NODE_DRIVER, "true", nullptr);
        stream_ = pw_stream_new(core_, settings_.node_name.c_str(), props);
        if (stream_ == nullptr) {
            error = std::string("cannot make the PipeWire stream: ") + std::strerror(errno);
            ok = false;
        }
    }
    if (ok) {
        pw_stream_add_listener(stream_, &listener_, &kEvents, this);
        uint8_t space[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof space);
        spa_video_info_raw info{};
        // On a little-endian machine, a 0x00RRGGBB pixel lies in memory as B, G, R, 0, so pictures
        // go out without conversion.
        info.format = SPA_VIDEO_FORMAT_BGRx;
        info.size.width = uint32_t(settings_.width);
        info.size.height = uint32_t(settings_.height);
        info.framerate.num = uint32_t(settings_.fps);
        info.framerate.denom = 1;
        const spa_pod* params[1] = {spa_format_video_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
        // MAP_BUFFERS has memfd buffers mapped, so d.data in on_process is a usable pointer; a
        // negative result is a negated errno value.
        const int result = pw_stream_connect(
            stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
            pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
        if (result < 0) {
            error = std::string("cannot publish the PipeWire node: ") + std::strerror(-result);
            ok = false;
        }
    }
    pw_thread_loop_unlock(loop_);
    return ok;
}

}  // namespace

std::unique_ptr<VideoSource> VideoSource::open(const VideoSourceSettings& settings,
                                               std::string& error) {
    auto source = std::make_unique<PipeWireSource>(settings);
    // On failure, the partly built source is freed here, and its destructor releases whatever
    // connect made.
    if (!source->connect(error)) return nullptr;
    return source;
}

}  // namespace quild::platform
