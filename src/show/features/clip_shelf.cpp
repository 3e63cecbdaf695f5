/*
 * Finds, opens and plays video clips by name. open_clip_named finds a single clip's bytes with
 * place_clip (a file in the show's folder first, then a pack member), or gathers a numbered
 * picture run with open_sequence, and probes the result. MediaClipShelf keeps every clip by name
 * in clips_, one that failed to open as well. load opens the score's clips and starts decoding
 * each deck's first clip. draw turns a show time into a frame and has one of two players draw it;
 * player_for picks the player through deck_player_, used_at_ and used_by_. Late frames are counted
 * per clip and printed when the shelf is destroyed.
 */
#include "show/features/clip_shelf.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "events/argument.h"
#include "resources/clip/clip_slot.h"
#include "resources/pack.h"
#include "show/engine.h"

namespace quild {
namespace {

namespace fs = std::filesystem;

// Upper bound on how many numbered pictures open_sequence gathers.
constexpr int64_t kMostPictures = 1'000'000;  // pictures a sequence may have

// Where NAME's bytes are: a file of that name in the show's folder, else the
// pack member of that name.
bool place_clip(const Pack& pack, std::string_view name, media::ClipBytes& out) {
    std::string relative(name);
    // The folder lookup uses forward slashes; the pack lookup below gets the name with
    // backslashes.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    fs::path folder = fs::path(pack.path).parent_path();
    // A pack path without a folder part means the current directory.
    if (folder.empty()) folder = ".";
    // With an error_code, is_regular_file reports failure as false instead of throwing.
    std::error_code ec;
    const fs::path file = folder / relative;
    if (fs::is_regular_file(file, ec)) {
        // A loose file is read whole: offset and size 0, whereas a pack member gets its place
        // inside the pack's file.
        out = media::ClipBytes{file.string(), 0, 0, nullptr};
        return true;
    }
    std::string member(name);
    std::replace(member.begin(), member.end(), '/', '\\');
    MemberPlace at;
    if (!pack_member_place(pack, member, at)) return false;
    out = media::ClipBytes{at.file, at.offset, at.size, nullptr};
    return true;
}

// NAME with its %d or %0Nd replaced by `number`.
std::string numbered(std::string_view name, int64_t number) {
    // Example: "f%04d.png" with 7 gives at 1, width 4, end 4, so "f" + "0007" + ".png"; "f%d.png"
    // gives "f7.png". Only one width digit is read.
    const size_t at = name.find('%');
    size_t end = at + 1;
    int32_t width = 0;
    if (name[end] == '0') {
        width = name[end + 1] - '0';
        end += 2;
    }
    std::string digits = std::to_string(number);
    if (int32_t(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
    return std::string(name.substr(0, at)) + digits + std::string(name.substr(end + 1));
}

// A probe with no media, carrying only the reason.
media::ClipProbe refusal(std::string why) {
    media::ClipProbe probe;
    probe.reason = std::move(why);
    return probe;
}

media::ClipProbe open_sequence(const Pack& pack, std::string_view name, std::string label) {
    media::ClipBytes bytes;
    int64_t first = 0;
    while (first <= 1 && !place_clip(pack, numbered(name, first), bytes)) ++first;
    if (first > 1)
        return refusal("no picture " + numbered(name, 0) + " or " + numbered(name, 1) +
                       " in the show's folder or the pack");
    std::vector<media::ClipBytes> pictures;
    // Gathers consecutive pictures from the first one found, stopping at the first gap or at
    // kMostPictures.
    for (int64_t n = first; int64_t(pictures.size()) < kMostPictures; ++n) {
        if (!place_clip(pack, numbered(name, n), bytes)) break;
        pictures.push_back(bytes);
    }
    return media::probe_sequence(std::move(pictures), std::move(label));
}

}  // namespace

media::ClipProbe open_clip_named(const Pack& pack, std::string_view name) {
    std::string label = std::string(kClipPrefix) + std::string(name);
    // The name is checked with its "clip." prefix, as the score writes it.
    if (const char* why = clip_name_problem(label)) return refusal(why);
    if (is_clip_sequence(name)) return open_sequence(pack, name, std::move(label));
    media::ClipBytes bytes;
    if (!place_clip(pack, name, bytes))
        return refusal("no file " + std::string(name) + " in the show's folder or the pack");
    return media::probe_clip(bytes, std::move(label));
}

MediaClipShelf::MediaClipShelf(Engine& engine) : engine_(engine) {
    // Replaces the header's -1; player_for compares used_at_ with the show time of each draw.
    used_at_[0] = used_at_[1] = INT32_MIN;
}

MediaClipShelf::~MediaClipShelf() {
    for (const auto& [name, clip] : clips_)
        if (clip.late > 0)
            std::fprintf(stderr,
                         "quild: clip.%s: %llu frames came late (its decoding could not keep up; "
                         "see the manual's advice on codecs)\n",
                         name.c_str(), static_cast<unsigned long long>(clip.late));
}

void MediaClipShelf::load() {
    const Sequence& score = engine_.sequence;
    bool prepared[2] = {false, false};
    for (const SequenceEntry* e = &score.first; e != score.end; e = e->next) {
        if (std::strcmp(e->name, "effect") != 0) continue;
        const ArgumentFields f =
            split_argument(std::string_view(e->argument, strnlen(e->argument, sizeof e->argument)));
        if (!is_clip_name(f.second)) continue;
        // Every clip the score names is opened here, whatever its deck, so a failure is reported
        // once at load.
        const ClipFacts* facts = open(f.second.substr(kClipPrefix.size()));
        // The first clip each deck plays starts decoding now, so that its
        // first frames are ready when it goes on (its beginning, as fitted:
        // what a clip shows unless the show says otherwise).
        const int32_t deck = f.first == "down" ? 0 : f.first == "up" ? 1 : -1;
        // Only each deck's first clip that opened is prepared.
        if (facts == nullptr || deck < 0 || prepared[deck]) continue;
        prepared[deck] = true;
        // The entry exists because open has just stored it.
        const Clip& clip = clips_.find(f.second.substr(kClipPrefix.size()))->second;
        players_[deck_player_[deck]].play(clip.media);
        media::ClipWant want;
        want.frame = 0;
        // Frame 0 is shown first; the frames after it, up to kPlayerAhead, are decoded ahead but
        // never past the clip's end, e.g. a 3-frame clip gives {1, 2}.
        for (int64_t k = 1; k <= media::kPlayerAhead && k < facts->frames; ++k)
            want.ahead[want.ahead_count++] = k;
        players_[deck_player_[deck]].prepare(want);
    }
}

// Looks up the cache first; a miss probes once and stores the clip even when it failed, so the
// warning prints once and the name is not retried. Returns facts only for a clip with media.
const ClipFacts* MediaClipShelf::open(std::string_view name) {
    auto it = clips_.find(name);
    if (it == clips_.end()) {
        media::ClipProbe probe = open_clip_named(engine_.pack, name);
        Clip clip;
        if (probe.media) {
            const media::ClipSummary& s = probe.summary;
            clip.facts = ClipFacts{s.length_us, s.frame_us, s.frames, s.sequence};
            clip.media = std::move(probe.media);
            if (!probe.warning.empty())
                std::fprintf(stderr, "quild: warning: clip.%.*s: %s\n", int(name.size()),
                             name.data(), probe.warning.c_str());
        } else {
            std::fprintf(stderr,
                         "quild: warning: clip.%.*s cannot be opened: %s; a deck it is put on "
                         "stays as it was\n",
                         int(name.size()), name.data(), probe.reason.c_str());
        }
        it = clips_.emplace(std::string(name), std::move(clip)).first;
    }
    return it->second.media ? &it->second.facts : nullptr;
}

// A deck keeps its own player unless the other player already holds this clip, its own does not,
// and the other player has not drawn for the other deck at this show time. Then the decks exchange
// players in deck_player_, so the mapping holds for later frames too. Example: after a mixer swap,
// down asks for the clip player 1 decoded for up, so down takes player 1 and up gets player 0.
int32_t MediaClipShelf::player_for(uint8_t deck, const Clip& clip, int32_t show_time) {
    const int32_t mine = deck_player_[deck];
    const int32_t other = deck_player_[1 - deck];
    // The other player counts as busy only when it drew for the other deck at this same show time.
    const bool other_busy = used_at_[other] == show_time && used_by_[other] != deck;
    int32_t player = mine;
    if (players_[mine].media() != clip.media.get() && players_[other].media() == clip.media.get() &&
        !other_busy) {
        std::swap(deck_player_[0], deck_player_[1]);
        player = other;
    }
    players_[player].play(clip.media);
    used_at_[player] = show_time;
    used_by_[player] = deck;
    return player;
}

void MediaClipShelf::draw(const ClipDraw& draw, uint32_t* target) {
    // Masks the deck to 0 or 1, so it always indexes the two-entry arrays.
    const uint8_t deck = draw.deck & 1;
    const auto it = clips_.find(draw.name);
    if (it == clips_.end() || !it->second.media) {
        // An unknown or failed clip draws a black frame and leaves drawn_ unchanged.
        std::memset(target, 0, kFramePixels * sizeof(uint32_t));
        return;
    }
    Clip& clip = it->second;
    const media::ClipMedia& media = *clip.media;
    media::ClipWant want;
    want.frame = media::clip_frame_at(media, draw.at_us, draw.fps);
    want.fit = draw.fit;
    // The frames likely next, each once, the one shown now left out.
    int64_t previous = want.frame;
    for (int32_t i = 0; i < draw.ahead_count && want.ahead_count < media::kPlayerAhead; ++i) {
        const int64_t frame = media::clip_frame_at(media, draw.ahead[i], draw.fps);
        // Each frame is compared only with the last one kept and the one shown, e.g. ahead frames
        // 5,5,6,6 with 4 shown give {5,6}.
        if (frame == previous || frame == want.frame) continue;
        want.ahead[want.ahead_count++] = frame;
        previous = frame;
    }
    const int32_t player = player_for(deck, clip, draw.show_time);
    const bool late =
        players_[player].draw(want, draw.deadline_us, target) == media::ClipShown::Late;
    // Counted per clip for late_frames and the destructor's report.
    if (late) ++clip.late;
    // name points at the map's key, which std::map keeps at one address while the entry exists.
    drawn_[deck] = Drawn{draw.show_time, &it->first, want.frame, late};
}

uint64_t MediaClipShelf::late_frames(std::string_view name) const {
    const auto it = clips_.find(name);
    // A name never opened reports 0.
    return it != clips_.end() ? it->second.late : 0;
}

}  // namespace quild
