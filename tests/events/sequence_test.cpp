/*
 * Checks the score, a doubly linked list of timed entries. parse_sequence_line turns one text line
 * into an entry, load_sequence_text and load_sequence fill the list from text or from a pack
 * member, and record_event inserts live events by time. dispatch_due hands due entries to a
 * handler, and sequence_to_text writes the list back out. Loaded entries start unfired and
 * recorded ones start fired, which decides what dispatch_due still hands on.
 */
#include "events/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/engine.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// One entry reduced to plain values; the defaulted == lets EXPECT_EQ compare whole lists, and the
// operator<< below prints a failing row.
struct Row {
    int32_t time;
    std::string name;
    std::string argument;
    int fired;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.time << ", \"" << r.name << "\", \"" << r.argument << "\", " << r.fired
              << "}";
}

// The list walked forwards, checking the backward links on the way.
std::vector<Row> rows(const Sequence& seq) {
    std::vector<Row> out;
    const SequenceEntry* previous = nullptr;
    // The list starts at the entry embedded in the sequence and stops before seq.end; an empty
    // sequence has end == &seq.first, so the loop runs zero times.
    for (const SequenceEntry* e = &seq.first; e != seq.end; e = e->next) {
        EXPECT_EQ(e->previous, previous);
        out.push_back({e->time, e->name, e->argument, e->fired});
        previous = e;
    }
    // The end entry must follow the last real one and carry nothing: null next, time 0, empty
    // name.
    EXPECT_EQ(seq.end->previous, previous);
    EXPECT_EQ(seq.end->next, nullptr);
    EXPECT_EQ(seq.end->time, 0);
    EXPECT_STREQ(seq.end->name, "");
    return out;
}

// What the handler saw: name, argument, and whether the entry was already marked.
std::vector<std::string> g_dispatched;

// The " (unfired)" suffix would appear only if dispatch_due called the handler before marking the
// entry fired, so no expected string has it.
void record_dispatch(Engine&, const SequenceEntry& entry) {
    g_dispatched.push_back(std::string(entry.name) + "|" + entry.argument +
                           (entry.fired ? "" : " (unfired)"));
}

std::vector<std::string> dispatch(Sequence& seq, int32_t t, Engine& engine) {
    // Cleared first so each call returns only what this one dispatch_due pass handed over.
    g_dispatched.clear();
    dispatch_due(seq, t, engine, record_dispatch);
    return g_dispatched;
}

TEST(Sequence, ParsesScoreLines) {
    const std::string long_name(25, 'n'), long_argument(40, 'a');
    struct Case {
        const char* line;
        Row want;  // fired unused
    } cases[] = {
        {"00:01:02.345,effect,down,quild_tv", {62345, "effect", "down,quild_tv", 0}},
        {"01:02:03.004", {3723004, "", "", 0}},
        {"12345678901", {0, "", "", 0}},
        {"00:00:00.000,start", {0, "start", "", 0}},
        {"1,short,x", {0, "short", "x", 0}},
        {"00:00:01.000,,only,argument", {1000, "", "only,argument", 0}},
        {"99x99x99x999,n,", {362439999, "n", "", 0}},
        {"0a:00:00.000,odd", {176400000, "odd", "", 0}},
        // Non-digits wrap to 32 bits without overflow trouble.
        {"~~:~~:~~.~~~,wrap", {-1153820638, "wrap", "", 0}},
        {" #short", {0, "", "", 0}},
    };
    // The stamp is read as hh:mm:ss.mmm by position, each character counted as its code minus '0'
    // with no digit check: "99x99x99x999" gives 99·3600000 + 99·60000 + 99·1000 + 999 = 362439999
    // ms, and hours "0a" give 0·10 + 49 = 49. A first field shorter than the stamp, as in
    // "1,short,x", gives time 0. The argument keeps everything after the name's comma, commas
    // included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SequenceEntry e;
        ASSERT_TRUE(parse_sequence_line(c.line, e));
        EXPECT_EQ((Row{e.time, e.name, e.argument, 0}), c.want);
    }
    SequenceEntry e;
    std::string over = "00:00:00.001," + long_name + "," + long_argument;
    // Overlong fields are cut, not rejected: 19 characters of name and 31 of argument survive.
    ASSERT_TRUE(parse_sequence_line(over.c_str(), e));
    EXPECT_EQ(std::string(e.name), long_name.substr(0, 19));
    EXPECT_EQ(std::string(e.argument), long_argument.substr(0, 31));
    // Only an empty line or a '#' or ';' in the very first column is skipped; " #short" above
    // still parses.
    for (const char* skipped : {"", "#00:00:01.000,x", ";x"}) {
        EXPECT_FALSE(parse_sequence_line(skipped, e)) << skipped;
    }
}

TEST(Sequence, StartSkipsAndDueEntriesFireOnce) {
    Engine engine;
    Sequence& seq = engine.sequence;
    // The '#' line is skipped, the \r is dropped from "start", and reading ends at the EOF line,
    // so the 7000 ms entry never loads.
    load_sequence_text(seq,
                       "# intro\n00:00:05.000,start\r\n00:00:06.500,fader,stripe\nEOF\n"
                       "00:00:07.000,fader,cross\n");
    EXPECT_EQ(rows(seq), (std::vector<Row>{{5000, "start", "", 0}, {6500, "fader", "stripe", 0}}));
    // Lookup is by exact, case-sensitive name, giving -1 when no entry has it.
    EXPECT_EQ(find_event_time(seq, "start"), 5000);
    EXPECT_EQ(find_event_time(seq, "end"), -1);
    EXPECT_EQ(find_event_time(seq, "Start"), -1);
    // After skip_until(5000) "start" never reaches the handler; the fader entry fires once t
    // reaches 6500 exactly, and never again.
    skip_until(seq, find_event_time(seq, "start"));
    EXPECT_TRUE(dispatch(seq, 6499, engine).empty());
    EXPECT_EQ(dispatch(seq, 6500, engine), std::vector<std::string>{"fader|stripe"});
    EXPECT_TRUE(dispatch(seq, 100000, engine).empty());
}

TEST(Sequence, DueEntriesFireInListOrder) {
    Engine engine;
    Sequence& seq = engine.sequence;
    // Loading keeps file order, not time order, and "12345678901" becomes an entry of time 0 with
    // an empty name.
    load_sequence_text(seq,
                       "00:00:02.000,late\n00:00:01.000,a\n12345678901\n00:00:01.000,b\n"
                       "00:00:03.000,later\n");
    EXPECT_EQ(find_event_time(seq, ""), 0);
    // At t = 2000 all four due entries go out in list order, the unnamed one included, while
    // "later" waits.
    EXPECT_EQ(dispatch(seq, 2000, engine), (std::vector<std::string>{"late|", "a|", "|", "b|"}));
    EXPECT_EQ(dispatch(seq, 3000, engine), std::vector<std::string>{"later|"});
}

TEST(Sequence, RecordInsertsByTimeAfterTheFirstEntry) {
    Engine engine;
    Sequence& seq = engine.sequence;
    // In an empty list the recorded event becomes the first entry, already fired.
    record_event(seq, 70, "into", "empty");
    EXPECT_EQ(rows(seq), (std::vector<Row>{{70, "into", "empty", 1}}));

    // Loading replaces the list, so "into" is gone.
    load_sequence_text(seq, "00:00:00.100,a\n00:00:00.200,b\n");
    record_event(seq, 150, "cross_fade", "128");
    record_event(seq, 50, "early", "");
    record_event(seq, 200, "tie", "");
    record_event(seq, 900, "last", "");
    record_event(seq, 1000, "a_name_far_too_long_to_fit", std::string(40, 'x'));
    // "early" at 50 lands behind "a" at 100 because nothing goes before the first entry; otherwise
    // an insert precedes later entries and unfired score entries of equal time, so "tie" precedes
    // "b".
    EXPECT_EQ(rows(seq),
              (std::vector<Row>{{100, "a", "", 0},
                                {50, "early", "", 1},
                                {150, "cross_fade", "128", 1},
                                {200, "tie", "", 1},
                                {200, "b", "", 0},
                                {900, "last", "", 1},
                                {1000, "a_name_far_too_long", std::string(31, 'x'), 1}}));
    // Recorded entries never reach the handler.
    EXPECT_EQ(dispatch(seq, 5000, engine), (std::vector<std::string>{"a|", "b|"}));

    // Events recorded at one time keep their order, ahead of score entries
    // of that time still to fire: a replay meets them as the show did.
    load_sequence_text(seq, "00:00:00.100,a\n00:00:00.200,b\n");
    record_event(seq, 200, "key_down", "down,Q");
    record_event(seq, 200, "key_up", "down,Q");
    // Though "a" is unfired and also at 100, "midi" goes behind it: the first entry keeps its
    // place.
    record_event(seq, 100, "midi", "101,1");
    EXPECT_EQ(rows(seq), (std::vector<Row>{{100, "a", "", 0},
                                           {100, "midi", "101,1", 1},
                                           {200, "key_down", "down,Q", 1},
                                           {200, "key_up", "down,Q", 1},
                                           {200, "b", "", 0}}));

    clear_sequence(seq);
    // Clearing points end back at the embedded first entry, the empty state that rows expects.
    EXPECT_EQ(seq.end, &seq.first);
    EXPECT_TRUE(rows(seq).empty());
}

TEST(Sequence, LoadsFromThePackAndStopsAtTheMemberEnd) {
    // No EOF line: reading must stop at the score's end, not run into NEXT.
    TempPack tmp({{"COLTAB.DAT", pack_bytes("00:00:09.000,before\n")},
                  {"QUILD\\RUN.TXT", pack_bytes("00:00:01.000,a\n;c\n00:00:02.000,b,x")},
                  {"NEXT", pack_bytes("\n00:00:03.000,c\n")}});
    Pack pack;
    pack.path = tmp.path;
    LoadStatus status;
    pack_read_directory(pack, status);
    Sequence seq;
    // The stale recorded entry shows that loading replaces the list.
    record_event(seq, 5, "stale", "");
    // The member name matches regardless of case; ";c" is skipped and the last line parses without
    // a newline, while COLTAB.DAT and NEXT add nothing.
    EXPECT_TRUE(load_sequence(seq, pack, status, "quild\\run.txt"));
    EXPECT_FALSE(status.load_failed) << status.first_error;
    EXPECT_EQ(rows(seq), (std::vector<Row>{{1000, "a", "", 0}, {2000, "b", "x", 0}}));

    // A missing member still returns true, leaves the list empty and names the member,
    // upper-cased, in first_error.
    EXPECT_TRUE(load_sequence(seq, pack, status, "quild\\none.txt"));
    EXPECT_TRUE(rows(seq).empty());
    EXPECT_EQ(status.first_error, "member QUILD\\NONE.TXT not found");

    remove_temp_pack(tmp.path);
    LoadStatus gone;
    // With the file removed after its directory was read, the load itself fails and sets
    // load_failed.
    EXPECT_FALSE(load_sequence(seq, pack, gone, "quild\\run.txt"));
    EXPECT_TRUE(gone.load_failed);

    Pack missing;
    missing.path = tmp.path;
    LoadStatus never;
    pack_read_directory(missing, never);
    // A pack whose directory never opened fails too, and the status keeps the open error.
    EXPECT_FALSE(load_sequence(seq, missing, never, "quild\\run.txt"));
    EXPECT_EQ(never.first_error, "cannot open data pack " + tmp.path);
}

TEST(Sequence, WrittenScoreLoadsBackToTheSameEntries) {
    Sequence seq;
    load_sequence_text(seq,
                       "00:00:00.000,start\n01:02:03.004,effect,down,quild_tv\n12345678901\n"
                       "00:00:01.000,,arg\n");
    record_event(seq, 1500, "cross_fade", "77");
    // Text follows list order, so the recorded 1500 ms entry sits right after the first entry; the
    // comma before the argument is written only for a non-empty argument, so "12345678901" comes
    // back as "00:00:00.000,".
    std::string text = sequence_to_text(seq);
    EXPECT_EQ(text,
              "00:00:00.000,start\n00:00:01.500,cross_fade,77\n01:02:03.004,effect,down,quild_tv\n"
              "00:00:00.000,\n00:00:01.000,,arg\nEOF\n");
    Sequence again;
    load_sequence_text(again, text);
    std::vector<Row> want = rows(seq), got = rows(again);
    // The text carries no fired flag, so every reloaded entry is unfired.
    for (Row& r : want) r.fired = 0;
    EXPECT_EQ(got, want);

    Sequence empty;
    // An empty list still writes the EOF line.
    EXPECT_EQ(sequence_to_text(empty), "EOF\n");
}

}  // namespace
}  // namespace quild
