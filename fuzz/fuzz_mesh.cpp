// The mesh file: object, vertex and face counts and corner indices.
#include <cstdint>

#include "fuzz_support.h"
#include "render3d/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quild::MemberFile member = quild::fuzz::member_of(data, size);
    quild::Mesh mesh;
    quild::LoadStatus status;
    const bool ok = quild::read_mesh(member, "QUILD\\WILD\\WILD.3D", status, mesh);
    quild::member_close(member);
    if (ok != !status.load_failed) __builtin_trap();
    if (!ok) return 0;
    // Every face points into its own object's records.
    for (const quild::Object& object : mesh.objects) {
        const quild::VertexRecord* first = object.records.data();
        const quild::VertexRecord* end = first + object.records.size();
        for (const quild::Face& face : object.faces)
            for (const quild::VertexRecord* r :
                 {face.corner0, face.corner1, face.corner2, face.normal})
                if (r < first || r >= end) __builtin_trap();
    }
    return 0;
}
