// A PipeWire video source node: pictures handed over by the show appear as
// a camera-like source other programs (OBS, a browser, a video mixer) read.
//
// The node is a driver: it runs the graph at the show's pace, one cycle for
// each picture offered, so a picture waits for no timer of its own. `offer`
// (or `write`, then `send`) copies the picture into the newer of two
// buffers and wakes PipeWire's thread, which copies it into a buffer of the stream with a header
// whose time stamp (`pts`, in nanoseconds of CLOCK_MONOTONIC, PipeWire's own clock) is the
// picture's presentation time and whose sequence number counts the pictures offered. A picture that
// comes while the one before it is still waiting replaces it; a picture for which the consumers
// hold every buffer is left out; both are counted.
//
// libpipewire stays inside this file's implementation: the show's side sees
// plain data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quild::platform {

struct VideoSourceSettings {
    std::string node_name = "quild";
    // The pictures' size, the node's too: 4 bytes a pixel (B, G, R, x),
    // packed rows in the stream's buffers whatever the rows handed over.
    int32_t width = 640;
    int32_t height = 480;
    int32_t fps = 50;  // the rate the node announces
};

// What a source has done so far; read from any thread.
struct VideoSourceCounts {
    uint64_t offered = 0;    // pictures handed over while a consumer was linked
    uint64_t sent = 0;       // pictures put into a buffer of the stream
    uint64_t replaced = 0;   // overtaken by the next before PipeWire took them
    uint64_t dropped = 0;    // no free buffer (the consumers held them all)
    bool streaming = false;  // a consumer is linked and the stream runs
};

class VideoSource {
  public:
    // Connects to the PipeWire daemon and publishes the node. Null with a
    // reason when there is no daemon or the node cannot be made.
    static std::unique_ptr<VideoSource> open(const VideoSourceSettings& settings,
                                             std::string& error);
    virtual ~VideoSource() = default;

    // The show's thread: a picture of width x height pixels, rows packed,
    // presented at `at_us` (CLOCK_MONOTONIC). The same as `write` then `send`.
    virtual void offer(const uint32_t* pixels, int64_t at_us) = 0;

    // The show's thread, in two steps for a picture drawn before the moment
    // it is presented is known: `write` copies a picture of width x height
    // pixels, `pitch` pixels from one row to the next, into the source's own
    // buffer; `send` offers the picture written since the `send` before as
    // presented at `at_us`, and does nothing when none was. Before a
    // consumer links, `write` copies nothing (none would take it), so `send`
    // offers nothing. Neither allocates; `send` waits at most for
    // PipeWire's thread to finish copying the picture before.
    virtual void write(const uint32_t* pixels, int32_t pitch) = 0;
    virtual void send(int64_t at_us) = 0;

    virtual VideoSourceCounts counts() const = 0;
};

}  // namespace quild::platform
