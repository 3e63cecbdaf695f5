// Builds mesh files and scenes in memory for the renderer's tests and benchmarks.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render3d/mesh.h"

namespace quild::testing {

struct FileVertex {
    float x, y, z;  // renderer axes; written to the file as x, z, y
    float u = 0, v = 0;
};

struct FileObject {
    std::vector<FileVertex> vertices;
    std::vector<std::array<uint16_t, 3>> faces;
};

struct ByteWriter {
    std::vector<uint8_t> bytes;
    void u16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void i32(int32_t v) {
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(u >> (8 * i)));
    }
    void f32(float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        i32(v);
    }
};

inline std::vector<uint8_t> mesh_file_bytes(const std::vector<FileObject>& objects) {
    ByteWriter w;
    w.i32(int32_t(objects.size()));
    for (const FileObject& o : objects) {
        w.i32(int32_t(o.vertices.size()));
        w.i32(int32_t(o.faces.size()));
        for (const FileVertex& v : o.vertices) {
            w.f32(v.x);
            w.f32(v.z);
            w.f32(v.y);
            w.f32(v.u);
            w.f32(v.v);
        }
        for (const auto& f : o.faces) {
            w.u16(f[0]);
            w.u16(f[1]);
            w.u16(f[2]);
            w.u16(0xBEEF);  // the reserved value
        }
    }
    return w.bytes;
}

// An open member over a temporary file holding `bytes` followed by `trailing`
// bytes that lie beyond the member's end.
struct TempMember {
    MemberFile member;
    explicit TempMember(const std::vector<uint8_t>& bytes, std::size_t trailing = 0) {
        member.file = std::tmpfile();
        std::vector<uint8_t> contents = bytes;
        contents.insert(contents.end(), trailing, 0x7F);
        if (!contents.empty()) std::fwrite(contents.data(), 1, contents.size(), member.file);
        std::rewind(member.file);
        member.remaining = uint32_t(bytes.size());
    }
    ~TempMember() { std::fclose(member.file); }
};

inline bool mesh_from_bytes(const std::vector<uint8_t>& bytes, Mesh& mesh, LoadStatus& status) {
    TempMember temp(bytes);
    return read_mesh(temp.member, "TEST.3D", status, mesh);
}

// A faceted solid: a sphere of `rings` x `segments` quads split into
// triangles, wound so that its outside faces the viewer when seen clockwise.
inline FileObject faceted_sphere(float radius, int rings, int segments) {
    FileObject o;
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r) {
        float polar = pi * float(r) / float(rings);
        for (int s = 0; s < segments; ++s) {
            float azimuth = 2 * pi * float(s) / float(segments);
            o.vertices.push_back(
                {radius * std::sin(polar) * std::cos(azimuth), radius * std::cos(polar),
                 radius * std::sin(polar) * std::sin(azimuth), float(s), float(r)});
        }
    }
    auto at = [segments](int r, int s) { return uint16_t(r * segments + (s % segments)); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            o.faces.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            o.faces.push_back({at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    }
    return o;
}

}  // namespace quild::testing
