// OSC datagrams for fuzz_osc, written out byte by byte: every event of the
// live vocabulary and a controller change, bundles (nested too), and messages
// the receiver must ignore (other addresses, other type tags, every argument
// type the decoder knows).
#include <cstring>

#include "seeds.h"

namespace quild::seeds {
namespace {

struct Packet {
    Bytes bytes;

    // An OSC string is null-terminated and then zero-padded to a multiple of 4. "/quild/event" is
    // 12 characters, becomes 13 with its null and is padded to 16. The padding counts the whole
    // packet, so everything before it must already be 4-aligned.
    Packet& string(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        return *this;
    }
    Packet& int32(uint32_t v) {
        // OSC integers are big-endian, most significant byte first.
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(v >> shift));
        return *this;
    }
    // Raw bytes are added with no padding, so callers supply whole multiples of 4 to keep later
    // fields aligned.
    Packet& raw(const Bytes& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
};

Bytes event(const std::string& name, const std::string& argument) {
    // The type tag ",ss" announces two string arguments: the event name and its argument.
    return Packet().string("/quild/event").string(",ss").string(name).string(argument).bytes;
}

Bytes controller(uint32_t number, uint32_t value) {
    return Packet().string("/quild/midi").string(",ii").int32(number).int32(value).bytes;
}

Bytes bundle(const std::vector<Bytes>& elements) {
    Packet p;
    p.string("#bundle").int32(0).int32(1);  // time tag: immediately
    // Each element is preceded by its byte size as a 32-bit integer. Nested bundles are simply
    // elements whose bytes are themselves a bundle.
    for (const Bytes& e : elements) p.int32(uint32_t(e.size())).raw(e);
    return p.bytes;
}

}  // namespace

void write_osc_seeds(const std::filesystem::path& dir) {
    write_seed(dir, "event-effect", event("effect", "down,quild_tv"));
    write_seed(dir, "event-key-down", event("key_down", "up,lctrl Q"));
    write_seed(dir, "event-key-up", event("key_up", "up,lctrl Q"));
    write_seed(dir, "event-mixer", event("mixer", "swap_effects"));
    write_seed(dir, "event-value", event("value", "cross_fade,128"));
    write_seed(dir, "event-fader", event("fader", "map"));
    write_seed(dir, "event-midi", event("midi", "101,64"));
    write_seed(dir, "event-mouse-position", event("mouse_position", "320,240"));
    write_seed(dir, "event-mouse-buttons", event("mouse_buttons", "1,0"));
    write_seed(dir, "controller", controller(101, 64));
    write_seed(dir, "controller-out-of-range", controller(200, 0xFFFFFFFF));
    write_seed(dir, "bundle", bundle({event("effect", "up,quild_open"), controller(101, 127)}));
    write_seed(dir, "bundle-nested",
               bundle({bundle({event("fader", "cross")}), event("mixer", "copy_effect_up")}));
    // An empty bundle holds just the "#bundle" string and the time tag.
    write_seed(dir, "bundle-empty", bundle({}));
    write_seed(dir, "other-address",
               Packet().string("/quild/other").string(",ss").string("a").string("b").bytes);
    write_seed(dir, "event-wrong-tags",
               Packet().string("/quild/event").string(",si").string("fader").int32(3).bytes);
    // Only an address, with no type-tag string after it.
    write_seed(dir, "no-tags", Packet().string("/quild/midi").bytes);
    write_seed(dir, "raw-midi-message",
               Packet()
                   .string("/quild/midi/raw")
                   .string(",mm")
                   .raw({0, 0x90, 36, 100})
                   .raw({0, 0xC0, 5, 0})
                   .bytes);
    write_seed(dir, "raw-midi-blob",
               Packet()
                   .string("/quild/midi/raw")
                   .string(",b")
                   .int32(12)
                   .raw({0xF0, 0x7E, 0x7F, 0xF7, 0xB0, 101, 64, 102, 0xF8, 9, 0xE0, 0})
                   .bytes);
    write_seed(dir, "surface-fader",
               Packet().string("/1/fader1").string(",f").int32(0x3ED70A3D).bytes);
    // One argument of each type: i f s b h t d S c r m T F N I, an array.
    Packet all;
    all.string("/quild/event").string(",ifsbhtdScrmTFNI[i]");
    // The arguments follow the tag order. The int and float come first, then the string, then the
    // blob: size 3, its bytes and one pad byte.
    all.int32(7).int32(0x3F800000).string("text").int32(3).raw({1, 2, 3, 0});
    // h, t and d each take 64 bits, written as two 32-bit words, before the S string.
    all.int32(0).int32(9).int32(0).int32(1).int32(0x3FF00000).int32(0).string("symbol");
    all.int32('x').int32(0xFF0000FF).raw({0, 0x90, 60, 100}).int32(5);
    write_seed(dir, "every-type", all.bytes);
}

}  // namespace quild::seeds
