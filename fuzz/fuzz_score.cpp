// The score text: loaded from a pack member (line reader) and from text, every
// line parsed, the sequence built, searched, skipped, dispatched, recorded into
// and written back out.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "show/engine.h"
#include "events/sequence.h"
#include "fuzz_support.h"

namespace {

size_t entries(const quild::Sequence& seq) {
    size_t n = 0;
    for (const quild::SequenceEntry* e = &seq.first; e != seq.end; e = e->next) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string& path = quild::fuzz::scratch_path("quild_fuzz_score");
    quild::fuzz::write_pack(path, {{"quild\\run.txt", std::vector<uint8_t>(data, data + size)}});

    static auto engine = std::make_unique<quild::Engine>();
    quild::Pack pack;
    pack.path = path;
    quild::LoadStatus status;
    quild::pack_read_directory(pack, status);
    quild::Sequence& seq = engine->sequence;
    if (!quild::load_sequence(seq, pack, status, "quild\\run.txt") || status.load_failed)
        __builtin_trap();
    const size_t from_member = entries(seq);

    quild::Sequence from_text;
    quild::load_sequence_text(from_text, text);
    if (entries(from_text) != from_member) __builtin_trap();  // one line rule for both

    const int32_t start = quild::find_event_time(seq, "start");
    quild::find_event_time(seq, "end");
    if (start > 0) quild::skip_until(seq, start);
    // Recording while dispatching: the handler appends to the list it walks.
    quild::dispatch_due(seq, start < 0 ? 0 : start + 1000, *engine,
                        [](quild::Engine& e, const quild::SequenceEntry& entry) {
                            quild::record_event(e.sequence, entry.time + 1, entry.name,
                                                entry.argument);
                        });
    quild::record_event(seq, int32_t(size), "cross_fade", "1");

    // Written out and read back, the score keeps its length.
    const std::string written = quild::sequence_to_text(seq);
    quild::Sequence again;
    quild::load_sequence_text(again, written);
    if (entries(again) != entries(seq)) __builtin_trap();
    quild::clear_sequence(seq);
    return 0;
}
