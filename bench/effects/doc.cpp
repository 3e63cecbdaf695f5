// One doc frame: the weave and a set of torn photograph strips.
#include "effect_bench.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

// The doc members and the credits pictures, one of which the doc effect tears in.
std::vector<PackMember> doc_and_credits() {
    std::vector<PackMember> members = test::doc_members();
    for (PackMember& m : test::credits_members()) members.push_back(m);
    return members;
}

void BM_DocRender(benchmark::State& state) {
    static test::EffectRig rig(doc_and_credits(), {"quild_doc"});
    rig.call(kMsgReset);
    bench::render_frames(state, rig);
}
BENCHMARK(BM_DocRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
