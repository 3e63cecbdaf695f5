// The audio driver: plays the soundtrack.
//
// The shell opens the output at 44,100 Hz stereo 16-bit, opens the soundtrack
// file as a stream, starts the output, plays the stream and moves it to the
// show's time; positions are bytes of decoded audio (176,400 per second). A
// stream that cannot be opened is a warning and the show runs silent. A
// backend without audio gets a silent driver that accepts every call.
#pragma once

#include <cstdint>
#include <string>

namespace quild::platform {

class Audio {
  public:
    virtual ~Audio() = default;

    virtual bool init(uint32_t frequency) = 0;              // false ends the run
    virtual bool open_stream(const std::string& path) = 0;  // false: the show runs silent
    virtual void start() = 0;                               // the output runs
    virtual void play() = 0;                                // the stream from its start
    virtual void set_position(uint32_t byte_position) = 0;
    virtual void free() = 0;
};

}  // namespace quild::platform
