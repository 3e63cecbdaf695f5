// Writes the seed corpora of the fuzz targets: small valid inputs of every
// kind each target reads, one file per seed under <dir>/<target>/.
//
//   fuzz_seeds fuzz/corpus
//   fuzz_seeds --snapshots SHOW_PACK DIR   the snapshot target's seeds of the
//                                          default show, into DIR (they follow
//                                          this build's state layout)
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/image.h"
#include "resources/image_encode.h"
#include "resources/pack.h"
#include "seeds.h"

namespace fs = std::filesystem;
using quild::seeds::Bytes;

namespace {

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Little-endian, low byte first: 0x1234 is written as 0x34 then 0x12. Bits above the sixteenth are
// dropped.
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Little-endian, as two 16-bit halves with the low half first, so 0x01020304 is written as 04 03
// 02 01.
void put32(Bytes& b, uint32_t v) {
    put16(b, v);
    put16(b, v >> 16);
}

quild::Image grey(int32_t w, int32_t h) {
    quild::Image im;
    im.kind = quild::kImageGrey;
    im.width = w;
    im.height = h;
    // Pixel i is i*37 cut to a byte, so neighbouring pixels differ: 0, 37, 74, … and i=7 gives
    // 259, which becomes 3.
    for (int32_t i = 0; i < w * h; ++i) im.grey.push_back(uint8_t(i * 37));
    return im;
}

// Smooth, so that it codes small: the fader map of the tables seeds.
quild::Image ramp(int32_t w, int32_t h) {
    quild::Image im = grey(w, h);
    // Each row rises from 0 at column 0 to 255 at column w-1. For w=640, column 320 gives
    // 320*255/639, which is 127. The divisor w-1 needs w above 1.
    for (int32_t i = 0; i < w * h; ++i) im.grey[size_t(i)] = uint8_t(i % w * 255 / (w - 1));
    return im;
}

quild::Image colour(int32_t w, int32_t h) {
    quild::Image im;
    im.kind = quild::kImageColour;
    im.width = w;
    im.height = h;
    // Pixel i is i*0x010305, so each channel steps at its own rate and no two neighbours match.
    for (int32_t i = 0; i < w * h; ++i) im.colour.push_back(uint32_t(i) * 0x010305u);
    return im;
}

// An 18-byte TGA header and its pixel bytes.
Bytes tga(uint8_t type, uint8_t depth, uint8_t descriptor, uint16_t w, uint16_t h,
          const Bytes& id = {}, const Bytes& map = {}, uint8_t map_bits = 0) {
    // The first three header bytes are the ID length, the colour-map flag (1 only when map bytes
    // are given) and the image type. The ID must fit in one byte.
    Bytes b = {uint8_t(id.size()), uint8_t(map.empty() ? 0 : 1), type};
    put16(b, 0);
    // The map entry count is the map bytes over bytes per entry: 6 bytes of 24-bit entries give 2.
    // With no map_bits the count is 0.
    put16(b, map_bits ? uint32_t(map.size() / (map_bits / 8)) : 0);
    b.push_back(map_bits);
    // The x and y origins are both zero, written together as one 32-bit zero.
    put32(b, 0);
    put16(b, w);
    put16(b, h);
    b.push_back(depth);
    b.push_back(descriptor);
    b.insert(b.end(), id.begin(), id.end());
    b.insert(b.end(), map.begin(), map.end());
    // There are w*h*(depth/8) pixel bytes, each i*11 cut to a byte. A 2×2 picture at 32 bits gets
    // 16 bytes: 0, 11, 22, ….
    for (uint32_t i = 0; i < uint32_t(w) * h * (depth / 8u); ++i) b.push_back(uint8_t(i * 11));
    return b;
}

// A mesh of `objects` triangles.
Bytes mesh(int objects) {
    Bytes b;
    // The object count comes first.
    put32(b, uint32_t(objects));
    for (int o = 0; o < objects; ++o) {
        put32(b, 3);
        put32(b, 1);
        // Each vertex is five floats, written as their bit patterns through memcpy, so each float
        // reaches put32 as the same four bytes.
        const float vertices[3][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};
        for (const auto& v : vertices)
            for (float f : v) {
                uint32_t u;
                std::memcpy(&u, &f, 4);
                put32(b, u);
            }
        // Four 16-bit indices follow, the last one back at vertex 0.
        for (uint32_t i : {0u, 1u, 2u, 0u}) put16(b, i);
    }
    return b;
}

Bytes pack_bytes(const std::vector<quild::PackMember>& members) {
    // pack_write writes only to a path, so the pack goes to a temporary file that is read back and
    // then removed.
    const std::string path = (fs::temp_directory_path() / "quild_seed_pack").string();
    std::string error;
    if (!quild::pack_write(path, members, &error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        std::exit(1);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    Bytes b;
    for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(uint8_t(c));
    std::fclose(f);
    fs::remove(path);
    return b;
}

// One score serves the score, show and pack corpora. Its events run from 0 to 0.3 s, between a
// start line and an end line, and a final EOF line follows.
const char* const kScore =
    "# a short show\n"
    "00:00:00.000,start\n"
    "00:00:00.000,fader,cross\n"
    "00:00:00.000,effect,down,black\n"
    "00:00:00.010,effect,up,quild_tv\n"
    "00:00:00.020,value,cross_fade,128\n"
    "00:00:00.030,midi,101,64\n"
    "00:00:00.040,key_down,up,Q\n"
    "00:00:00.050,key_up,up,Q\n"
    "00:00:00.060,mouse_position,320,240\n"
    "00:00:00.070,mouse_buttons,1\n"
    "00:00:00.080,mixer,swap_effects\n"
    "00:00:00.090,fader,map\n"
    "00:00:00.100,value,fader_map_num,3\n"
    "00:00:00.300,end\n"
    "EOF\n";

void write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    quild::seeds::write_seed(dir, name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // The --snapshots form alone needs a loadable show; its exit status is 0 when
    // write_show_snapshots succeeds and 1 when the show does not load.
    if (argc == 4 && std::strcmp(argv[1], "--snapshots") == 0)
        return quild::seeds::write_show_snapshots(argv[2], argv[3]) ? 0 : 1;
    // Any other argument count prints the usage and returns 2, apart from the single corpus
    // directory.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS_DIR | --snapshots SHOW_PACK DIR\n");
        return 2;
    }
    const fs::path root = argv[1];

    const fs::path t = root / "fuzz_tga";
    write(t, "grey", quild::encode_tga(grey(4, 3)));
    write(t, "colour", quild::encode_tga(colour(4, 3)));
    // TGA type 3 is uncompressed grey. Descriptor 0x20 sets the top-left origin bit, and a 3-byte
    // ID field follows the header.
    write(t, "grey-top-left-id", tga(3, 8, 0x20, 3, 2, {1, 2, 3}));
    // TGA type 2 is true colour. Descriptor 0x18 means 8 alpha bits plus the right-to-left bit, so
    // each row is mirrored.
    write(t, "colour-32-mirrored", tga(2, 32, 0x18, 2, 2));
    // TGA type 1 is colour-mapped, with 8-bit indices into 2 map entries of 24 bits, every map
    // byte 90.
    write(t, "mapped", tga(1, 8, 0, 2, 2, {}, Bytes(6, 90), 24));
    std::array<uint32_t, 256> palette{};
    for (uint32_t e = 0; e < 256; ++e) palette[e] = e * 0x010203u;
    // Indices 0, 1, 254 and 255 reach both ends of the full 256-entry palette.
    write(t, "mapped-256", quild::encode_tga_mapped(2, 2, Bytes{0, 1, 254, 255}, palette));

    const fs::path j = root / "fuzz_jpeg";
    write(j, "grey", quild::encode_jpeg(grey(16, 8), 75));
    write(j, "colour", quild::encode_jpeg(colour(24, 16), 75));
    // The last two bytes of a JPEG are its end-of-image marker, so cutting them leaves the stream
    // unterminated.
    Bytes cut = quild::encode_jpeg(colour(8, 8), 50);
    cut.resize(cut.size() - 2);
    write(j, "colour-no-end-marker", cut);

    write(root / "fuzz_mesh", "one-triangle", mesh(1));
    write(root / "fuzz_mesh", "two-triangles", mesh(2));

    write(root / "fuzz_score", "short-show", text(kScore));
    write(root / "fuzz_show", "short-show", text(kScore));
    write(root / "fuzz_pack", "three-members",
          pack_bytes({{"quild\\run.txt", text(kScore)},
                      {"quild\\a.tga", quild::encode_tga(grey(2, 2))},
                      {"coltab.dat", Bytes(300, 5)}}));
    // A pack with no members at all.
    write(root / "fuzz_pack", "empty", pack_bytes({}));

    // Tables: slot, transition, invert, outline, fader, map number, table length,
    // table, map: "cross" and "map" over the same table and map.
    Bytes table(128 * 256);
    // Entry k*256+v is v*k/127. Row 0 is all zero and row 127 is the identity; for k=64, v=200 the
    // entry is 12800/127, which is 100.
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 256; ++v) table[size_t(k) * 256 + v] = uint8_t(v * k / 127);
    const Bytes map = quild::encode_jpeg(ramp(640, 480), 50);
    // For transition 6 the bytes are slot 12, transition 6, invert 6&1=0 and outline 6>>1&1=1. The
    // fader is 40+120=160 and the map number is 12. Transition 0 gives all zeros and a fader of
    // 40.
    for (uint8_t transition : {0, 6}) {
        Bytes b = {uint8_t(transition * 2), transition, uint8_t(transition & 1),
                   uint8_t(transition >> 1 & 1)};
        put32(b, 40u + transition * 20u);
        put32(b, transition * 2u);
        // The table is 32768 bytes, so its length fits the 16-bit field.
        put16(b, uint32_t(table.size()));
        b.insert(b.end(), table.begin(), table.end());
        b.insert(b.end(), map.begin(), map.end());
        write(root / "fuzz_tables", "transition-" + std::to_string(transition), b);
    }

    // Dispatch: the input drives a byte-wise choice of events; any bytes do.
    for (int n = 0; n < 4; ++n) {
        Bytes b;
        // Byte i is i*(2n+7)+n cut to a byte: multiples of 7 for n=0, and i*13+3 for n=3.
        for (int i = 0; i < 64; ++i) b.push_back(uint8_t(i * (n * 2 + 7) + n));
        write(root / "fuzz_dispatch", "bytes-" + std::to_string(n), b);
    }

    // The remaining corpora come from the seed writers of their own files.
    quild::seeds::write_osc_seeds(root / "fuzz_osc");
    quild::seeds::write_control_seeds(root / "fuzz_controls");
    quild::seeds::write_sound_seeds(root / "fuzz_soundtrack");
    quild::seeds::write_snapshot_seeds(root / "fuzz_snapshot");
    return 0;
}
