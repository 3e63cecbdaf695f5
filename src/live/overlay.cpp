/*
 * Draws the live overlay onto a 640×480 picture. It darkens a top panel and a bottom key-map
 * panel, then writes the status, the last events, the learning or mapping line, the sync line, the
 * sound bars, the sender notes and the key map. `Painter` writes pixels at the surface's depth:
 * mode 0 uses four bytes, mode 1 uses three, and any other mode uses two bytes in 5-6-5 form. Text
 * is placed in cells of kCellWidth by kCellHeight, measured from kMargin. The key map is laid out
 * twice: first a counting pass to size the bottom panel, then the drawing pass.
 */
#include "live/overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "events/event_table.h"
#include "live/font.h"
#include "live/key_map.h"
#include "mixer/transitions.h"

namespace quild {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kMargin = 6;
constexpr int32_t kTopRows = 11;  // and one more while the picture is sent on
// Text columns that fit between the margins; `text` drops characters past this column.
constexpr int32_t kColumns = (kWidth - 2 * kMargin) / kCellWidth;

// Colours are 0xRRGGBB.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0xA8A8A8;
constexpr uint32_t kYellow = 0xFFD040;
constexpr uint32_t kGreen = 0x40D060;

// ---- pixels at the surface's depth

class Painter {
  public:
    explicit Painter(const OverlaySurface& s) : s_(s) {}

    // Quarter brightness over whole rows [top, top + height).
    void shade_rows(int32_t top, int32_t height) const {
        // The rows must lie inside the surface, because unlike `put` this loop does not clip.
        for (int32_t y = top; y < top + height; ++y) {
            uint8_t* row = s_.pixels + size_t(y) * size_t(s_.pitch);
            switch (s_.mode) {
                case 0:
                    for (int32_t x = 0; x < kWidth; ++x) {
                        uint32_t p;
                        std::memcpy(&p, row + x * 4, 4);
                        // Shifting the whole word moves bits from each byte into the one below;
                        // the 0x3F mask per byte keeps only the byte's own six bits. For example,
                        // 0x80FF40 shifted gives 0x203FD0, and masked gives 0x203F10, which is
                        // each channel quartered.
                        p = (p >> 2) & 0x3F3F3Fu;
                        std::memcpy(row + x * 4, &p, 4);
                    }
                    break;
                case 1:
                    // In three-byte mode each byte is quartered on its own, so no mask is needed.
                    for (int32_t i = 0; i < kWidth * 3; ++i) row[i] = uint8_t(row[i] >> 2);
                    break;
                default:
                    for (int32_t x = 0; x < kWidth; ++x) {
                        uint16_t p;
                        std::memcpy(&p, row + x * 2, 2);
                        // 0x39E7 keeps the three, four and three top bits left in the red, green
                        // and blue fields after the shift, so no field spills into the next.
                        p = uint16_t((p >> 2) & 0x39E7u);
                        std::memcpy(row + x * 2, &p, 2);
                    }
                    break;
            }
        }
    }

    void put(int32_t x, int32_t y, uint32_t rgb) const {
        // Points outside 640×480 are clipped, so `fill` and the glyphs can run past the edges.
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        uint8_t* row = s_.pixels + size_t(y) * size_t(s_.pitch);
        switch (s_.mode) {
            case 0:
                std::memcpy(row + x * 4, &rgb, 4);
                break;
            case 1:
                // In three-byte mode blue is written first, then green, then red.
                row[x * 3] = uint8_t(rgb);
                row[x * 3 + 1] = uint8_t(rgb >> 8);
                row[x * 3 + 2] = uint8_t(rgb >> 16);
                break;
            default: {
                const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                // For example, kYellow 0xFFD040 gives red 31, green 52 and blue 8, which is
                // 0xFE88.
                const auto p = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                std::memcpy(row + x * 2, &p, 2);
                break;
            }
        }
    }

    void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb) const {
        for (int32_t j = y; j < y + h; ++j) {
            for (int32_t i = x; i < x + w; ++i) put(i, j, rgb);
        }
    }

    // Text from column `column` of text row `row` of a panel starting at `top`;
    // returns the column after it.
    int32_t text(int32_t top, int32_t row, int32_t column, const char* s, uint32_t rgb) const {
        const int32_t y = top + kMargin + row * kCellHeight;
        // A character without glyph bits, such as a space, draws nothing but still takes its
        // column.
        for (; *s != '\0' && column < kColumns; ++s, ++column) {
            const uint64_t bits = glyph_bits(*s);
            if (bits == 0) continue;
            const int32_t x = kMargin + column * kCellWidth;
            for (int32_t gy = 0; gy < kGlyphHeight; ++gy) {
                for (int32_t gx = 0; gx < kGlyphWidth; ++gx) {
                    if (glyph_pixel(bits, gx, gy)) put(x + gx, y + gy, rgb);
                }
            }
        }
        // The returned column lets callers chain pieces of text on one row.
        return column;
    }

  private:
    OverlaySurface s_;
};

// ---- content

void format_time(char* out, size_t size, int32_t ms) {
    if (ms < 0) {
        std::snprintf(out, size, "--:--.---");
        return;
    }
    // For example, 83456 ms gives "01:23.456". Minutes do not wrap into hours, so 3600000 ms gives
    // "60:00.000".
    std::snprintf(out, size, "%02d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
}

void draw_status(const OverlayView& view, const Painter& p) {
    const LiveState& live = *view.live;
    char now[16], total[16], line[112];
    format_time(now, sizeof now, view.show_time);
    format_time(total, sizeof total, view.end_time);
    std::snprintf(line, sizeof line, "%s / %s", now, total);
    int32_t c = p.text(0, 0, 0, "LIVE  ", kYellow);
    p.text(0, 0, c, line, kWhite);
    // The status rows are split into two halves at column 44.
    c = p.text(0, 0, 44, "target ", kGrey);
    p.text(0, 0, c, kDeckWords[live.target], kYellow);

    for (int32_t deck = 0; deck < 2; ++deck) {
        // Target 2 highlights both decks.
        const bool aimed = live.target == deck || live.target == 2;
        const int32_t column = deck * 44;
        c = p.text(0, 1, column, deck == 0 ? "down " : "up   ", aimed ? kYellow : kGrey);
        const char* effect = view.deck_effects[deck];
        c = p.text(0, 1, c, effect != nullptr ? effect : "(empty)", kWhite);
        if (view.deck_late[deck] > 0) {
            // Up to the next deck's column.
            std::snprintf(line, sizeof line, " %llu late",
                          static_cast<unsigned long long>(view.deck_late[deck]));
            // The late count is cut so it ends before the next half starts. With column 0 and c at
            // 20, 23 characters are kept. The clamp keeps the index inside the buffer.
            line[std::clamp<int32_t>(column + 43 - c, 0, int32_t(sizeof line) - 1)] = '\0';
            p.text(0, 1, c, line, kYellow);
        }
    }

    c = p.text(0, 2, 0, "transition ", kGrey);
    p.text(0, 2, c, view.transition, kWhite);
    // The fader: a 256-pixel bar filled up to cross_fade.
    const int32_t fader = std::clamp(view.keys.cross_fade, 0, 255);
    c = p.text(0, 2, 44, "fader ", kGrey);
    const int32_t bar_x = kMargin + c * kCellWidth;
    const int32_t bar_y = kMargin + 2 * kCellHeight;
    p.fill(bar_x, bar_y, 258, 1, kGrey);
    p.fill(bar_x, bar_y + 7, 258, 1, kGrey);
    p.fill(bar_x, bar_y, 1, 8, kGrey);
    p.fill(bar_x + 257, bar_y, 1, 8, kGrey);
    p.fill(bar_x + 1, bar_y + 2, fader, 4, kGreen);
    std::snprintf(line, sizeof line, "%d", fader);
    p.text(0, 2, c + 44, line, kWhite);

    const uint32_t dropped = live.queue.dropped.load(std::memory_order_relaxed);
    // The OSC line appears only while OSC is heard, and the loss warning only once an event has
    // been dropped.
    if (!live.osc_address.empty()) {
        std::snprintf(line, sizeof line, "osc %s  %u ignored", live.osc_address.c_str(),
                      live.osc_ignored.load(std::memory_order_relaxed));
        p.text(0, 3, 0, line, kGrey);
    }
    if (dropped != 0) {
        std::snprintf(line, sizeof line, "%u live events lost (queue full)", dropped);
        p.text(0, 3, 44, line, kYellow);
    }
}

// MIDI learn's step, over the title of the events; false when there is none
// to show.
bool draw_learning(const OverlayView& view, const Painter& p) {
    const LearnState& learn = view.live->learn;
    char line[112];
    switch (learn.step) {
        case LearnStep::Action:
            p.text(0, 4, 0, "LEARN  press the key of an action   (Esc cancels)", kYellow);
            return true;
        case LearnStep::Control:
            std::snprintf(line, sizeof line,
                          "LEARN  %s,%s  <- move or press a control   (Esc cancels)", learn.name,
                          learn.argument);
            p.text(0, 4, 0, line, kYellow);
            return true;
        case LearnStep::Done:
            // Once show time reaches `shown_until`, a Done line stops drawing and the "last
            // events" title returns.
            if (view.show_time >= learn.shown_until) return false;
            std::snprintf(line, sizeof line, "%s  %s", learn.failed ? "NOT LEARNT" : "LEARNT",
                          learn.line);
            p.text(0, 4, 0, line, learn.failed ? kYellow : kGreen);
            return true;
        case LearnStep::Off:
            break;
    }
    return false;
}

// The last events of the score that have happened: dispatched score entries
// and recorded ones alike, oldest first.
void draw_events(const OverlayView& view, const Painter& p) {
    // `last` is a ring of the newest fired entries. With a ring of N and a count of N + 2, reading
    // starts at slot 2, which holds the third fired entry, the oldest one still kept.
    const SequenceEntry* last[kOverlayEvents] = {};
    int32_t count = 0;
    const int32_t now = view.show_time;
    const int32_t from = view.start_offset;
    const Sequence& sequence = *view.sequence;
    for (const SequenceEntry* e = &sequence.first; e != sequence.end; e = e->next) {
        // Only fired entries between the start offset and the present count.
        if (!e->fired || e->time > now || e->time < from) continue;
        last[count % kOverlayEvents] = e;
        ++count;
    }
    // The mapping mode's line takes the title row before any learning prompt or the title.
    if (view.live->mapping[0] != '\0') {
        p.text(0, 4, 0, view.live->mapping, kYellow);
    } else if (!draw_learning(view, p)) {
        p.text(0, 4, 0, "last events", kGrey);
    }
    if (view.sync_source != nullptr) {
        char sync[112];
        int32_t used = std::snprintf(sync, sizeof sync, "%s %s  %+d ms", view.sync_source,
                                     view.sync_state, view.sync_offset_ms);
        // Each addition is made only while the text so far has not been cut. A negative peer count
        // leaves the peers out.
        if (view.sync_peers >= 0 && used > 0 && size_t(used) < sizeof sync)
            used += std::snprintf(sync + used, sizeof sync - size_t(used), "  %d peer%s",
                                  view.sync_peers, view.sync_peers == 1 ? "" : "s");
        if (view.sync_note != nullptr && used > 0 && size_t(used) < sizeof sync)
            std::snprintf(sync + used, sizeof sync - size_t(used), "  %s", view.sync_note);
        p.text(0, 4, 44, sync, view.sync_locked ? kGreen : kYellow);
    }
    const int32_t shown = std::min(count, kOverlayEvents);
    char time[16], line[112];
    for (int32_t i = 0; i < shown; ++i) {
        // The index walks the ring from the oldest kept entry to the newest.
        const SequenceEntry* e = last[(count - shown + i) % kOverlayEvents];
        format_time(time, sizeof time, e->time);
        std::snprintf(line, sizeof line, "%s  %s %s", time, e->name, e->argument);
        p.text(0, 5 + i, 2, line, kWhite);
    }
}

// The features that send the picture on, on a row of their own below the
// events: "stream 1234 sent, 12 dropped".
void draw_senders(const LiveState& live, const Painter& p) {
    int32_t column = 0;
    char line[112];
    for (const SenderNote& note : live.senders) {
        if (note.name == nullptr) continue;
        const auto dropped = static_cast<unsigned long long>(note.dropped.load());
        const char* state = note.state.load();
        std::snprintf(line, sizeof line, "%s %llu sent, %llu dropped%s%s", note.name,
                      static_cast<unsigned long long>(note.sent.load()), dropped,
                      *state != '\0' ? ", " : "", state);
        // A note turns yellow on any drop or state word. Notes are separated by three columns on
        // the row just below the events, which the top panel gains through `has_senders`.
        column =
            p.text(0, kTopRows, column, line, dropped != 0 || *state != '\0' ? kYellow : kGrey);
        column += 3;
    }
}

bool has_senders(const LiveState& live) {
    for (const SenderNote& note : live.senders)
        if (note.name != nullptr) return true;
    return false;
}

// Appends "key name" items to rows of the key map, wrapping at the width.
// A first pass with `p` null only counts the rows.
struct KeyRows {
    // Null for the counting pass.
    const Painter* p;
    int32_t top;
    int32_t row = 0;
    int32_t column = 0;

    void item(const char* key, const char* what, int32_t gap = 2) {
        const auto width = int32_t(std::strlen(key) + 1 + std::strlen(what));
        // The gap goes only between items. A row breaks before an item that would pass kColumns,
        // except at column 0, where a too-wide item is placed and then clipped.
        if (column != 0 && column + gap + width > kColumns) {
            ++row;
            column = 0;
        } else if (column != 0) {
            column += gap;
        }
        // The counting pass advances by the same width the drawing pass covers (key, a space, the
        // name), so both passes break rows at the same places.
        if (p == nullptr) {
            column += width;
            return;
        }
        const int32_t c = p->text(top, row, column, key, kYellow);
        column = p->text(top, row, c + 1, what, kWhite);
    }
    void next_row() {
        ++row;
        column = 0;
    }
};

// Returns the number of rows used.
int32_t key_map(const LiveShowView& show, const LiveState& live, const Painter* p, int32_t top) {
    KeyRows keys{p, top};
    keys.item("A-Z", "key on target (Ctrl: lctrl/rctrl)");
    keys.item("Tab", "target");
    keys.item("F1", "overlay");
    if (!live.map_file.empty()) keys.item("F12", "learn");
    if (live.mapping_key != nullptr) keys.item(live.mapping_key, "map outputs");
    keys.item("Esc", "end");
    keys.item("wheel", "fader +-1");
    keys.item("PgUp/PgDn", "+-16");
    keys.next_row();
    char key[8];
    for (int32_t i = 0; i < kTransitionCount; ++i) {
        std::snprintf(key, sizeof key, "F%d", i + 2);
        keys.item(key, kTransitions[i].name, 1);
    }
    keys.next_row();
    for (int32_t i = 0; i < kMixerActionCount; ++i) {
        // The mouse item goes after the first three mixer actions and ends their row.
        if (i == 3) {
            keys.item("mouse", "position, buttons");
            keys.next_row();
        }
        // Each mixer key's label is paired with the name of the action it binds.
        keys.item(kMixerKeys[i].label, kMixerActionTable[size_t(kMixerKeys[i].action)].name);
    }
    keys.next_row();
    // The keys end at Shift+0.
    for (int32_t n = 0; n < show.effect_count && n < kEffectKeys; ++n) {
        // Keys run 1..9 then 0, and then S1..S0. For example, n = 9 gives "0" and n = 10 gives
        // "S1".
        const int32_t digit = (n % 10 + 1) % 10;
        std::snprintf(key, sizeof key, n < 10 ? "%d" : "S%d", digit);
        keys.item(key, show.effects[n]);
    }
    // The count is the last row's index plus one.
    return keys.row + 1;
}

// What the show hears, right of the events: nine bars (the level, then the
// bands from low to high) over the panel's lower rows, ONSET and BEAT lit as
// they come, and the tempo.
void draw_sound(const OverlayView& view, const Painter& p) {
    if (view.sound == nullptr) return;
    const SoundReading& heard = *view.sound;
    constexpr int32_t kColumn = 80;
    constexpr int32_t kBarWidth = 8;
    const int32_t left = kMargin + kColumn * kCellWidth;
    const int32_t top = kMargin + 5 * kCellHeight;
    const int32_t height = 5 * kCellHeight - 2;
    for (int32_t bar = 0; bar <= kSoundBands; ++bar) {
        const float value = bar == 0 ? heard.level : heard.bands[bar - 1];
        // The value is clamped to 0..1 and rounded to whole pixels of the bar's height.
        const int32_t lit = int32_t(std::clamp(value, 0.0f, 1.0f) * float(height) + 0.5f);
        // The level bar stands alone, then a 4-pixel gap, then the bands 10 pixels apart.
        const int32_t x = left + bar * (kBarWidth + 2) + (bar > 0 ? 4 : 0);
        // The unlit part is dark grey at the top, and the lit part rises from the bottom.
        p.fill(x, top, kBarWidth, height - lit, 0x303030);
        p.fill(x, top + height - lit, kBarWidth, lit, bar == 0 ? kYellow : kGreen);
    }
    p.text(0, 10, kColumn, "ONSET", view.sound_onset ? kYellow : 0x505050);
    p.text(0, 10, kColumn + 6, "BEAT", view.sound_beat ? kGreen : 0x505050);
    char tempo[16];
    std::snprintf(tempo, sizeof tempo, "%.0f", double(heard.tempo));
    // The tempo is shown only once it is positive.
    if (heard.tempo > 0) p.text(0, 10, kColumn + 11, tempo, kWhite);
}

}  // namespace

void draw_live_overlay(const OverlayView& view, const OverlaySurface& surface) {
    if (surface.pixels == nullptr || view.live == nullptr || view.sequence == nullptr) return;
    const Painter p(surface);
    // The counting pass gives the key map's height, which fixes where the bottom panel starts.
    const int32_t key_rows = key_map(view.keys, *view.live, nullptr, 0);
    const int32_t bottom_height = kMargin * 2 + key_rows * kCellHeight;
    const int32_t bottom_top = kHeight - bottom_height;
    const int32_t top_rows = kTopRows + (has_senders(*view.live) ? 1 : 0);
    // Shading comes first so that all text is drawn bright over the darkened rows.
    p.shade_rows(0, kMargin * 2 + top_rows * kCellHeight);
    p.shade_rows(bottom_top, bottom_height);
    draw_status(view, p);
    draw_events(view, p);
    draw_sound(view, p);
    draw_senders(*view.live, p);
    // The drawing pass uses the same layout that the counting pass measured.
    key_map(view.keys, *view.live, &p, bottom_top);
}

}  // namespace quild
