/*
 * Tests the INI-style profile file functions, the best-times entry text and table, the carry-over
 * of old score tables, and the recording of a solved puzzle. Each test works in its own TempDir,
 * and tests write raw text with WriteText and compare it byte for byte with FileText. A
 * BestTimesTable always gets SetTable with a folder and a picture path before it is used; the
 * picture's first letter then picks the file the table lives in. The POSIX-only tests check the
 * lock file, a file size limit, and two separate processes recording at the same time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <tuple>

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn in StartRecorder, so the recorder process gets the test's environment.
extern char** environ;
#endif

#include "game/best_times.h"
#include "game/game.h"
#include "game/picture_provider.h"
#include "game/profile_file.h"
#include "support/save_targets.h"
#include "support/test_files.h"
#include "tests/game/fake_host.h"

namespace mosvik {
namespace {

using test::TempDir;

// The bytes come back unchanged, so expectations can check the "\r\n" line endings that writes
// produce.
std::string FileText(const std::filesystem::path& path) {
    auto bytes = test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Bytes are written as given, so tests can store bare "\n" endings and show that reads accept them
// while rewrites turn every line into "\r\n".
void WriteText(const std::filesystem::path& path, const std::string& text) {
    test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// One file mixes "\r\n" and "\n" endings, has a comment line, and pads keys and values with spaces
// and a tab. Each case gives the section, key, buffer size and expected text. For example, "some
// value" with MaxChars 4 gives "some".
TEST(ProfileFileTest, ReadsLikeTheWindowsProfileFunctions) {
    TempDir dir;
    const auto file = dir / "t.ini";
    WriteText(file, "; scores\r\n[Pics]\r\n  Key = some value \t\r\nempty=\nK=second\n[other]\nkey=x\n");
    struct Case {
        const char* Section;
        const char* Key;
        std::size_t MaxChars;
        const char* Expected;
    };
    const Case cases[] = {
        {"pics", "KEY", 98, "some value"}, // names match in any case; the value is trimmed
        {"Pics", "key", 4, "some"},        // cut to the buffer
        {"Pics", "empty", 98, ""},         {"Pics", "k", 98, "second"},
        {"Pics", "missing", 98, "dflt"}, // the default for a missing key...
        {"none", "key", 98, "dflt"},     // ...or section
        {"other", "key", 98, "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadProfileString(file, c.Section, c.Key, "dflt", c.MaxChars), c.Expected)
            << c.Section << "/" << c.Key;
    // A missing file gives the default, and the default goes through the same trimming as a stored
    // value: " d " becomes "d".
    EXPECT_EQ(ReadProfileString(dir / "absent.ini", "a", "b", " d ", 98), "d");
}

TEST(ProfileFileTest, WritesAndDeletesKeepingEverythingElse) {
    TempDir dir;
    const auto file = dir / "t.ini";
    WriteText(file, "; kept comment\n[A]\nx=1\nnot a key line\n\n[b]\ny=2\n[A]\nx=dup\n");
    // The key takes the spelling of the call, so "x=1" in the first [A] becomes "X=10", and the
    // second [A] keeps "x=dup".
    ASSERT_TRUE(WriteProfileString(file, "a", "X", "10"));  // replaces the first occurrence
    // The blank line that closed the first [A] stays after the new "z=3" line.
    ASSERT_TRUE(WriteProfileString(file, "A", "z", "3"));   // added after the section's last line
    ASSERT_TRUE(WriteProfileString(file, "New", "k", "v")); // a new section at the end
    // Every line, even the untouched comment and the duplicate section, comes back with "\r\n".
    EXPECT_EQ(FileText(file), "; kept comment\r\n[A]\r\nX=10\r\nnot a key line\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"
                              "[A]\r\nx=dup\r\n[New]\r\nk=v\r\n");
    // Set followed by DeleteKey with another case of the key leaves the text as it was, and so
    // does deleting a missing key. So deletes match case-insensitively, and parsing into
    // ProfileText and back keeps the text byte for byte.
    ProfileText keys(FileText(file));
    keys.Set("a", "gone", "1");
    keys.DeleteKey("A", "GONE"); // only in the first section of the name
    keys.DeleteKey("b", "missing");
    EXPECT_EQ(keys.Text(), FileText(file));
    ASSERT_TRUE(DeleteProfileSection(file, "a")); // every section of the name goes
    // The blank line that belonged to the first [A] went with that section.
    EXPECT_EQ(FileText(file), "; kept comment\r\n[b]\r\ny=2\r\n[New]\r\nk=v\r\n");
    ASSERT_TRUE(WriteProfileString(dir / "fresh.ini", "s", "k", "v"));
    // A file that did not exist gets only the new section and key.
    EXPECT_EQ(FileText(dir / "fresh.ini"), "[s]\r\nk=v\r\n");
}

TEST(ProfileFileTest, LineBreaksInNamesAndValuesCannotStartLines) {
    ProfileText text("[s]\r\nk=v\r\n");
    // The CR and the LF each become one space, which gives the two spaces seen at 217.
    text.Set("s", "k2", "evil\r\n[s]\r\nk=stolen");
    // The section name is tamed in the same way ("[odd] [s]"), and the Get at 218 with the raw
    // name still finds it, so lookups tame names as writes do.
    text.Set("odd]\n[s", "k", "x");
    // k still reads "v", so the injected "k=stolen" never became a key of [s].
    EXPECT_EQ(text.Get("s", "k"), "v");
    EXPECT_EQ(text.Get("s", "k2"), "evil  [s]  k=stolen");
    EXPECT_EQ(text.Get("odd]\n[s", "k"), "x");
    EXPECT_EQ(text.Text(), "[s]\r\nk=v\r\nk2=evil  [s]  k=stolen\r\n[odd] [s]\r\nk=x\r\n");
}

// ParseSize reads at most two digits for each number: "123 x 456" gives 12 and 45. Text without an
// "x" gives 0 columns, and text with no digits gives 0 x 0. FormatTime does not cap the hours, so
// 360000 s is "100:00:00", and every time also round-trips through ParseTime.
TEST(BestTimesTextTest, ParsesAndFormatsSizesAndTimes) {
    struct SizeCase {
        const char* Text;
        int Rows, Columns;
    };
    const SizeCase sizes[] = {
        {" 5 x  8 (40 pieces)", 5, 8},
        {"12 x 10 (120 pieces)", 12, 10},
        {" 5x 8", 5, 8},
        {"no size", 0, 0},
        {"7", 7, 0},
        {"123 x 456", 12, 45},
    };
    for (const SizeCase& c : sizes) {
        GridSize size = ParseSize(c.Text);
        EXPECT_EQ(size.Rows, c.Rows) << c.Text;
        EXPECT_EQ(size.Columns, c.Columns) << c.Text;
    }
    struct TimeCase {
        std::int32_t Seconds;
        const char* Text;
    };
    const TimeCase times[] = {{0, "00:00:00"}, {143, "00:02:23"}, {3725, "01:02:05"}, {360000, "100:00:00"}};
    for (const TimeCase& c : times) {
        EXPECT_EQ(FormatTime(c.Seconds), c.Text);
        EXPECT_EQ(ParseTime(c.Text), c.Seconds);
    }
    EXPECT_EQ(ParseTime("99999999999:00:00"), 2147483647); // saturates instead of overflowing
    // FormatEntry takes rows then columns and right-aligns each to two characters. The piece count
    // is rows times columns (5 x 8 = 40), and the seconds are written as plain digits. RecordTime
    // and IsBestTime further down take columns first.
    EXPECT_EQ(FormatEntry(5, 8, "Ann", 143), " 5~ 8 (40 pieces)~Ann~143");
    // The short form drops the piece count; an empty name stays as an empty field between the "~"
    // separators.
    EXPECT_EQ(FormatShortEntry(12, 10, "", 7), "12~10~~7");
}

TEST(BestTimesTextTest, NamesThatWouldBreakTheTableAreTamed) {
    // Control characters become spaces; a long name is cut (at a character boundary) so the time
    // still fits the part of the line that is read back.
    EXPECT_EQ(FormatEntry(5, 8, "A\r\nB\tC", 1), " 5~ 8 (40 pieces)~A  B C~1");
    // The name starts with the two UTF-8 bytes of é.
    const std::string longName = "\xC3\xA9" + std::string(200, 'n');
    std::string entry = FormatEntry(5, 8, longName, 4321);
    EXPECT_LE(entry.size(), MaxEntryChars);
    EXPECT_EQ(entry.substr(entry.size() - 5), "~4321");
    std::string odd = FormatEntry(5, 8, std::string(74, 'n') + "\xC3\xA9zz", 4321); // the cut falls inside é
    // The 18-character prefix, 74 n's and "~4321" make 97 characters. A whole é would make 99, so
    // the name ends before é, and the "zz" after it goes too.
    EXPECT_EQ(odd, " 5~ 8 (40 pieces)~" + std::string(74, 'n') + "~4321");
}

// The fixture gives each test a fresh folder and a table for /pictures/tiger.jpg. The picture's
// first letter "t" puts that table in Scorest.ini, which is what File returns.
struct Scores {
    Scores() { Table.SetTable(Dir.Path(), "/pictures/tiger.jpg"); }
    std::filesystem::path File() const { return Dir / "Scorest.ini"; }
    TempDir Dir;
    BestTimesTable Table;
};

// The upper-case section header still matches the lower-case picture path. The name "Bo~b" shows
// that the name runs from the second "~" to the last one. Entry 4 is never read, because entry 3
// ends the table.
TEST(BestTimesTableTest, ReadsEntriesInBothStoredForms) {
    Scores s;
    WriteText(s.File(), "[/PICTURES/TIGER.JPG]\n0= 5~ 8 (40 pieces)~Ann~143\n1=12~10~Bo~b~3725\n2=garbage\n"
                        "3=abc\n4=9~9~X~1\n");
    struct Case {
        int Index;
        std::optional<std::string> Display;
    };
    const Case cases[] = {
        {0, " 5 x  8 (40 pieces)\tAnn\t00:02:23"},
        {1, "12 x 10 (120 pieces)\tBo~b\t01:02:05"},
        {2, "00:00:00"},   // no "~" at all: only a time of 0, with no size
        {3, std::nullopt}, // shorter than 4 characters: the table ends here
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Table.ReadEntry(c.Index), c.Display) << c.Index;
    const std::vector<BestTimeRow> rows = s.Table.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Size, " 5 x  8 (40 pieces)");
    EXPECT_EQ(rows[0].Name, "Ann");
    EXPECT_EQ(rows[0].Time, "00:02:23");
    EXPECT_EQ(rows[1].Name, "Bo~b");
    // The garbage entry still makes a row, with a 0 x 0 size.
    EXPECT_EQ(rows[2].Size, " 0 x  0 (0 pieces)");
}

// IsBestTime takes columns, rows, seconds. An equal time is not a best; only a smaller one beats a
// stored time, and a stored zero is beaten by any time.
TEST(BestTimesTableTest, OnlyAFasterTimeOrAStoredZeroIsBeaten) {
    Scores s;
    WriteText(s.File(), "[/pictures/tiger.jpg]\n0= 5~ 8 (40 pieces)~Ann~143\n1= 6~ 9~Zed~0\n");
    struct Case {
        int Columns, Rows;
        std::int32_t Seconds;
        bool Best;
    };
    const Case cases[] = {
        {8, 5, 143, false}, {8, 5, 144, false},
        {8, 5, 142, true},  {9, 6, 100000, true}, // a stored 0 is beaten by any time
        {5, 8, 1000, true},                       // rows and columns swapped: another grid
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Table.IsBestTime(c.Columns, c.Rows, c.Seconds), c.Best)
            << c.Columns << "x" << c.Rows << " " << c.Seconds;

    const std::string before = FileText(s.File());
    // A time equal to the stored one is not recorded, and the file stays unchanged byte for byte.
    s.Table.RecordTime(8, 5, "Slow", 143);
    EXPECT_EQ(FileText(s.File()), before);
    s.Table.RecordTime(8, 5, "Eve", 99);
    s.Table.RecordTime(9, 6, "Max", 500);
    // ReadProfileString trims the value, so a leading space before a one-digit row count does not
    // show here.
    EXPECT_EQ(ReadProfileString(s.File(), "/pictures/tiger.jpg", "0", "", 98), "5~ 8 (40 pieces)~Eve~99");
    EXPECT_EQ(ReadProfileString(s.File(), "/pictures/tiger.jpg", "1", "", 98), "6~ 9 (54 pieces)~Max~500");
}

// Both "/" and "\" end the folder part, so tiger and train share Scorest.ini. A path with no
// folder at all gets "Scores.ini", with no letter added.
TEST(BestTimesTableTest, PicturesWithOneFirstLetterShareAFileInSeparateSections) {
    TempDir dir;
    BestTimesTable tiger, train, bare;
    tiger.SetTable(dir.Path(), "/a/tiger.jpg");
    train.SetTable(dir.Path(), "C:\\b\\train.jpg");
    bare.SetTable(dir.Path(), "nofolder.jpg");
    EXPECT_EQ(tiger.IniFileName(), dir / "Scorest.ini");
    EXPECT_EQ(train.IniFileName(), dir / "Scorest.ini");
    EXPECT_EQ(bare.IniFileName(), dir / "Scores.ini");
    tiger.RecordTime(8, 6, "T", 100);
    train.RecordTime(8, 6, "R", 200);
    // Each picture keeps its own section, so tiger sees only its own row and train's row stays
    // apart.
    EXPECT_EQ(tiger.Rows().size(), 1u);
    EXPECT_EQ(tiger.Rows()[0].Name, "T");
    EXPECT_EQ(train.Rows()[0].Name, "R");
}

// Key 1 is missing, so the rows shown stop after key 0, while key 2 still sits in the file.
TEST(BestTimesTableTest, AFreedKeyIsReusedByTheNextNewSize) {
    Scores s;
    WriteText(s.File(), "[/pictures/tiger.jpg]\n0= 5~ 8~A~10\n2= 7~ 9~C~30\n");
    EXPECT_EQ(s.Table.Rows().size(), 1u); // the table as shown ends before the free key 1
    // The new 3 x 4 grid takes the free key 1 and leaves key 2 untouched.
    s.Table.RecordTime(4, 3, "New", 20);
    EXPECT_EQ(ReadProfileString(s.File(), "/pictures/tiger.jpg", "1", "", 98), "3~ 4 (12 pieces)~New~20");
    EXPECT_EQ(ReadProfileString(s.File(), "/pictures/tiger.jpg", "2", "", 98), "7~ 9~C~30");
}

// The rows come back swapped, with an extra row whose size text reads as 0 rows. Rewrite numbers
// the rows from 0 in list order and keeps the [keep] section as it was.
TEST(BestTimesTableTest, OkRewritesTheSectionInDisplayOrder) {
    Scores s;
    WriteText(s.File(), "[keep]\nx=1\n[/pictures/tiger.jpg]\n0= 5~ 8~A~10\n1= 3~ 4~B~20\n5=stale\n");
    std::vector<BestTimeRow> rows = s.Table.Rows();
    ASSERT_EQ(rows.size(), 2u);
    std::swap(rows[0], rows[1]);
    rows.insert(rows.begin() + 1, BestTimeRow{"edited away", "Gone", "00:00:05", -1, ""}); // 0 rows: dropped
    EXPECT_TRUE(s.Table.Rewrite(rows));
    // The entry past the gap was never shown, so it stays, after the rows.
    EXPECT_EQ(FileText(s.File()),
              "[keep]\r\nx=1\r\n[/pictures/tiger.jpg]\r\n0= 3~ 4~B~20\r\n1= 5~ 8~A~10\r\n2=stale\r\n");
    const std::string before = FileText(s.File());
    s.Table.Rewrite({}); // an empty list leaves the file alone
    EXPECT_EQ(FileText(s.File()), before);
}

// Each case stores a section, optionally records entries as another program would, then rewrites
// the rows read before those records. The expected text shows where unshown entries end up.
TEST(BestTimesTableTest, OkNeverRemovesAnEntryItDidNotShow) {
    struct Case {
        const char* Name;
        const char* Stored;
        // What happens between reading the rows and OK: another program records (columns, rows,
        // name, seconds).
        std::vector<std::tuple<int, int, const char*, int>> Meanwhile;
        bool Reverse; // the rows are written back in reverse order
        // Shown entries are written in the short form; the others keep their values as read,
        // which drops the space before a one-digit row count.
        const char* After;
    };
    // In the third case, the row read before says A at 10 s for 5 x 8. The file now holds Fast at
    // 7 s for that grid, and the result keeps Fast's entry as stored, after B, in place of the
    // row. In the last case, "1=ab" ends the shown table after key 0; keys that are not entry
    // numbers move to the front.
    const Case cases[] = {
        {"entries past a gap in the keys",
         "0= 5~ 8~A~10\n2= 7~ 9~C~30\n4=9~9~D~40\n",
         {},
         false,
         "0= 5~ 8~A~10\r\n1=7~ 9~C~30\r\n2=9~9~D~40\r\n"},
        {"an entry recorded while the list was open",
         "0= 5~ 8~A~10\n1= 3~ 4~B~20\n",
         {{6, 6, "New", 50}},
         true,
         "0= 3~ 4~B~20\r\n1= 5~ 8~A~10\r\n2=6~ 6 (36 pieces)~New~50\r\n"},
        {"an entry beaten while the list was open keeps the new time",
         "0= 5~ 8~A~10\n1= 3~ 4~B~20\n",
         {{8, 5, "Fast", 7}},
         false,
         "0= 3~ 4~B~20\r\n1=5~ 8 (40 pieces)~Fast~7\r\n"},
        {"a shown entry that reads as no size goes, and the next key takes its place",
         "0=garbage\n1= 3~ 4~B~20\n",
         {},
         false,
         "0= 3~ 4~B~20\r\n"},
        {"keys that name no entry stay, values too short for one go",
         "name=kept\n0= 5~ 8~A~10\n1=ab\n2= 3~ 4~B~20\n007=also kept\n",
         {},
         false,
         "name=kept\r\n007=also kept\r\n0= 5~ 8~A~10\r\n1=3~ 4~B~20\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Scores s;
        // An [other] section follows in every case, and the expected text requires it to come
        // through unchanged.
        WriteText(s.File(), std::string("[/pictures/tiger.jpg]\n") + c.Stored + "[other]\nk=v\n");
        std::vector<BestTimeRow> rows = s.Table.Rows();
        ASSERT_FALSE(rows.empty());
        // These records happen between Rows and Rewrite, the way another program would write while
        // the list is open.
        for (const auto& [columns, rowCount, name, seconds] : c.Meanwhile)
            ASSERT_TRUE(s.Table.RecordTime(columns, rowCount, name, seconds));
        if (c.Reverse) std::reverse(rows.begin(), rows.end());
        EXPECT_TRUE(s.Table.Rewrite(rows));
        EXPECT_EQ(FileText(s.File()),
                  std::string("[/pictures/tiger.jpg]\r\n") + c.After + "[other]\r\nk=v\r\n");
    }
}

// Only a whole grid is accepted: one or two digits, an x in either case, one or two digits again,
// and at most a closed "(...)" after. Both numbers must be at least 1. The shown text is
// normalised, and the piece count is recomputed, as "(whatever)" shows.
TEST(BestTimesTextTest, AnEditedSizeIsTakenOnlyWhenItReadsAsAGrid) {
    struct Case {
        const char* Typed;
        std::optional<std::string> Shown;
    };
    const Case cases[] = {
        {" 3 x 7", " 3 x  7 (21 pieces)"},
        {"3x7", " 3 x  7 (21 pieces)"},
        {"12 X 10", "12 x 10 (120 pieces)"},
        {" 5 x  8 (40 pieces)", " 5 x  8 (40 pieces)"},
        {" 5 x  8 (whatever) ", " 5 x  8 (40 pieces)"},
        {"99x99", "99 x 99 (9801 pieces)"},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"5", std::nullopt},
        {"5 x", std::nullopt},
        {"x 5", std::nullopt},
        {"0 x 5", std::nullopt},
        {"5 x 00", std::nullopt},
        {"123 x 4", std::nullopt}, // three digits: ParseSize would read 12
        {"4 x 123", std::nullopt},
        {"-5 x 3", std::nullopt},
        {"5 x 3 pieces", std::nullopt},
        {"5 x 3 (15", std::nullopt},
        {"5 * 3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditedSizeText(c.Typed), c.Shown) << '"' << c.Typed << '"';
}

TEST(BestTimesTableTest, AHostileNameCannotCorruptTheTable) {
    Scores s;
    WriteText(s.File(), "[/pictures/tiger.jpg]\n0= 5~ 8~A~10\n[other]\nk=v\n");
    // The name tries to close the entry and start [other] with new keys; its line breaks become
    // spaces, so it stays one entry.
    s.Table.RecordTime(4, 3, "Eve\r\n[other]\r\nk=hacked\r\n0=", 20);
    // The 300-character name is cut so the entry fits.
    s.Table.RecordTime(6, 6, std::string(300, 'L'), 30);
    const std::vector<BestTimeRow> rows = s.Table.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Size, " 3 x  4 (12 pieces)");
    EXPECT_EQ(rows[1].Time, "00:00:20");
    EXPECT_EQ(rows[2].Time, "00:00:30");
    EXPECT_EQ(ReadProfileString(s.File(), "other", "k", "", 98), "v");
    // False means the stored time is exactly 30, so the time survived the cut of the long name.
    EXPECT_FALSE(s.Table.IsBestTime(6, 6, 30));
}

// The rows of a picture's table as "size|name|time", in key order.
std::vector<std::string> RowsOf(const std::filesystem::path& folder, const std::string& picture) {
    // A fresh table reads the file each time, so the rows show what is on disk, not a table's own
    // state.
    BestTimesTable table;
    table.SetTable(folder, picture);
    std::vector<std::string> rows;
    for (const BestTimeRow& row : table.Rows())
        rows.push_back(row.Size + "|" + row.Name + "|" + row.Time);
    return rows;
}

// Tables an older copy kept beside the program reach the user's folder once: a file the user has no
// table of is taken whole, one the user has is merged entry by entry keeping the faster time of a
// grid, and a later change of the old table is not carried again.
TEST(ScoresCarryOverTest, ATableBesideTheProgramIsCarriedOverOnce) {
    TempDir dir;
    const auto old = dir / "program" / "Scores", user = dir / "data" / "Scores";
    std::filesystem::create_directories(old);
    // The comment line and key 2 past a gap must reach the user's file as they are, since a file
    // new to the user is taken whole.
    const std::string tigerTable = "[/p/tiger.jpg]\r\n0= 5~ 8 (40 pieces)~Ann~143\r\n; a note\r\n"
                                   "2= 3~ 4~past a gap~50\r\n";
    WriteText(old / "Scorest.ini", tigerTable);
    // Both pictures start with "l", so they share Scoresl.ini, the file the user already has.
    WriteText(old / "Scoresl.ini",
              "[/p/lake.jpg]\n0= 5~ 8~Old~100\n1= 6~ 9~Old~300\n[/q/lamp.jpg]\n0= 2~ 3~Lu~9\n");
    WriteText(old / "notes.txt", "not a table");
    // The user already has a table for lake.jpg: one grid faster, one slower, one not in the old table.
    std::filesystem::create_directories(user);
    WriteText(user / "Scoresl.ini",
              "[/p/lake.jpg]\r\n0= 5~ 8~New~120\r\n1= 6~ 9~New~200\r\n2= 7~ 9~New~400\r\n");

    EXPECT_TRUE(CarryOverScores(old, user));
    EXPECT_EQ(FileText(user / "Scorest.ini"), tigerTable) << "a file new to the user is taken whole";
    // For 5 x 8 the old 100 s beats the user's 120 s. For 6 x 9 the user's 200 s beats the old 300
    // s. The user's 7 x 9 stays.
    EXPECT_EQ(RowsOf(user, "/p/lake.jpg"), (std::vector<std::string>{" 5 x  8 (40 pieces)|Old|00:01:40",
                                                                     " 6 x  9 (54 pieces)|New|00:03:20",
                                                                     " 7 x  9 (63 pieces)|New|00:06:40"}));
    EXPECT_EQ(RowsOf(user, "/q/lamp.jpg"), std::vector<std::string>{" 2 x  3 (6 pieces)|Lu|00:00:09"});
    EXPECT_FALSE(std::filesystem::exists(user / "notes.txt"));
    EXPECT_EQ(FileText(old / "Scorest.ini"), tigerTable) << "the old table is only read";

    // Once: a faster time put into the old table later stays there.
    WriteText(old / "Scorest.ini", "[/p/tiger.jpg]\r\n0= 5~ 8~Ann~3\r\n");
    // The second call must leave even the merged lake file as it was.
    const std::string kept = FileText(user / "Scoresl.ini");
    EXPECT_TRUE(CarryOverScores(old, user));
    EXPECT_EQ(FileText(user / "Scorest.ini"), tigerTable);
    EXPECT_EQ(FileText(user / "Scoresl.ini"), kept);

    // Another copy's folder is carried over too, into the same tables.
    const auto other = dir / "copy" / "Scores";
    std::filesystem::create_directories(other);
    WriteText(other / "Scorest.ini", "[/p/tiger.jpg]\n0= 9~ 9~Bo~700\n");
    // The 9 x 9 grid from the other copy takes the free key 1 of the tiger table. Key 2, "past a
    // gap", then joins the shown rows as the third row.
    EXPECT_TRUE(CarryOverScores(other, user));
    EXPECT_EQ(RowsOf(user, "/p/tiger.jpg"),
              (std::vector<std::string>{" 5 x  8 (40 pieces)|Ann|00:02:23", " 9 x  9 (81 pieces)|Bo|00:11:40",
                                        " 3 x  4 (12 pieces)|past a gap|00:00:50"}));

    // No folder beside the program: nothing to carry, nothing listed.
    const std::string listed = FileText(user / std::string(CarriedOverList));
    // With no source folder the call still succeeds and creates the user folder, without writing a
    // list there.
    EXPECT_TRUE(CarryOverScores(dir / "none" / "Scores", dir / "fresh" / "Scores"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "fresh" / "Scores"));
    EXPECT_FALSE(std::filesystem::exists(dir / "fresh" / "Scores" / std::string(CarriedOverList)));
    EXPECT_EQ(FileText(user / std::string(CarriedOverList)), listed);
}

#ifndef _WIN32
// A carry-over that cannot finish is tried again at the next start, and then finishes.
TEST(ScoresCarryOverTest, AnUnfinishedCarryOverIsTriedAgain) {
    TempDir dir;
    const auto old = dir / "program" / "Scores", user = dir / "data" / "Scores";
    std::filesystem::create_directories(old);
    std::filesystem::create_directories(user);
    WriteText(old / "Scoresl.ini", "[/p/lake.jpg]\n0= 5~ 8~Old~100\n");
    WriteText(user / "Scoresl.ini", "[/p/lake.jpg]\n0= 5~ 8~New~120\n");
    // A folder where the lock file should be: no lock can be taken, not even by root.
    std::filesystem::create_directories(ProfileLockFile(user / "Scoresl.ini"));
    // The merge fails, so the user's slower entry is still there, and the carry-over is not marked
    // done.
    EXPECT_FALSE(CarryOverScores(old, user));
    EXPECT_EQ(RowsOf(user, "/p/lake.jpg"), std::vector<std::string>{" 5 x  8 (40 pieces)|New|00:02:00"});
    std::filesystem::remove(ProfileLockFile(user / "Scoresl.ini"));
    // With the lock possible again, the retry merges the old faster 100 s over the user's 120 s.
    EXPECT_TRUE(CarryOverScores(old, user));
    EXPECT_EQ(RowsOf(user, "/p/lake.jpg"), std::vector<std::string>{" 5 x  8 (40 pieces)|Old|00:01:40"});
}
#endif

// Each case stores the tiger table, solves an 8-column, 5-row grid in 61 s, and checks the
// outcome, key 0, and what the player was shown or asked.
TEST(PuzzleSolvedTest, RecordsABestTimeUnderTheEnteredName) {
    struct Case {
        const char* Name;
        const char* Stored; // the picture's table before
        std::optional<std::string> Entered;
        SolvedOutcome Outcome;
        bool Congratulated;
        const char* Entry0; // key "0" afterwards
    };
    const Case cases[] = {
        {"first time", "", "Ann", SolvedOutcome::Recorded, false, "5~ 8 (40 pieces)~Ann~61"},
        {"equal time", "0= 5~ 8~Bo~61\n", std::nullopt, SolvedOutcome::Congratulated, true, "5~ 8~Bo~61"},
        {"cancelled name box", "0= 5~ 8~Bo~99\n", std::nullopt, SolvedOutcome::NameCancelled, false,
         "5~ 8~Bo~99"},
        {"stored zero", "0= 5~ 8~Bo~0\n", "Cy", SolvedOutcome::Recorded, false, "5~ 8 (40 pieces)~Cy~61"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        WriteText(dir / "Scorest.ini", std::string("[/p/tiger.jpg]\n") + c.Stored);
        test::FakeHost host;
        // 4,294,960,000 plus 61,999 passes 2^32 = 4,294,967,296. The milliseconds still count as
        // 61,999, which is 61 whole seconds, the time every recorded entry expects.
        host.Now = 4'294'960'000u; // the clock wraps during the game
        GameClock clock;
        clock.Start(host.Now);
        host.Now += 61'999;
        clock.Stop(host.Now);
        const SolvedPuzzle solved{"/p/tiger.jpg", 8, 5, clock.FrozenSeconds()};
        std::string lastName = "Previous";
        std::vector<std::pair<std::string, std::string>> asked;
        // Records the prompt and initial text of each request. Returning nullopt stands for a
        // cancelled name box.
        auto nameBox = [&](std::string_view prompt, std::string_view initial) {
            asked.emplace_back(prompt, initial);
            return c.Entered;
        };
        EXPECT_EQ(RecordSolvedGame(solved, host, dir.Path(), lastName, nameBox), c.Outcome);
        EXPECT_EQ(ReadProfileString(dir / "Scorest.ini", "/p/tiger.jpg", "0", "", 98), c.Entry0);
        if (c.Congratulated) {
            EXPECT_TRUE(asked.empty());
            ASSERT_EQ(host.Messages.size(), 1u);
            EXPECT_EQ(host.Messages[0].Text, "Congratulations. You solved the puzzle.");
            EXPECT_EQ(host.Messages[0].Kind, Icon::Information);
            continue;
        }
        EXPECT_TRUE(host.Messages.empty());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, "You have the best time. Please enter your name:");
        EXPECT_EQ(asked[0].second, "Previous");
        // The entered name becomes the next initial name; a cancel leaves the old one.
        EXPECT_EQ(lastName, c.Entered.value_or("Previous"));
    }
}

// The pass condition for SaveTargetFault: the old section is still there and the new key was
// written into its own section.
bool HasBothSections(const std::vector<std::uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    return text.find("[/p/a.jpg]") != std::string::npos &&
           text.find("[/p/b.jpg]\r\n0=x") != std::string::npos;
}

// Each kind of save target from SaveTargetCases is written through WriteProfileString; an empty
// string from SaveTargetFault means no fault was found.
TEST(BestTimesFileTest, ReplacesAFileLikeACarefulEditor) {
    const std::string oldText = "[/p/a.jpg]\r\n0= 5~ 8~Bo~99\r\n";
    const std::vector<std::uint8_t> old(oldText.begin(), oldText.end());
    for (const test::SaveTargetCase& c : test::SaveTargetCases()) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const auto path = test::MakeSaveTarget(c.Kind, dir, old);
        const bool saved = WriteProfileString(path, "/p/b.jpg", "0", "x");
        EXPECT_EQ(test::SaveTargetFault(c, dir, old, saved, HasBothSections), "");
    }
}

// A table file whose size after recording "Ann" in 61 s for 5 x 8 is the read limit plus over bytes.
std::string TableFileGrowingTo(long long over) {
    // The padding line sits in [other], so each padding character adds exactly one byte to the
    // file.
    auto text = [](std::size_t padding) {
        return "[/p/tiger.jpg]\r\n0=12~16~Bo~300\r\n[other]\r\n;" + std::string(padding, '-') + "\r\nk=v\r\n";
    };
    ProfileText grown(text(0));
    grown.Set("/p/tiger.jpg", "1", FormatEntry(5, 8, "Ann", 61));
    // Padding = limit + over - size with no padding. For example, if the grown text is 60 bytes,
    // the padding is MaxProfileFileSize - 60 + over. After the entry is added, the file is then
    // exactly MaxProfileFileSize + over bytes.
    return text(std::size_t(static_cast<long long>(MaxProfileFileSize) + over -
                            static_cast<long long>(grown.Text().size())));
}

TEST(BestTimesTableTest, AWriteThatWouldPassTheReadLimitIsRefusedAndTheFileKept) {
    // Over 0 is exactly the limit, which is allowed; over 1 is a single byte past it.
    for (long long over : {0, 1}) {
        SCOPED_TRACE(over);
        TempDir dir;
        const std::string old = TableFileGrowingTo(over);
        WriteText(dir / "Scorest.ini", old);
        BestTimesTable table;
        table.SetTable(dir.Path(), "/p/tiger.jpg");
        EXPECT_EQ(table.RecordTime(8, 5, "Ann", 61), over == 0);
        if (over == 0) {
            EXPECT_EQ(std::filesystem::file_size(dir / "Scorest.ini"), MaxProfileFileSize);
            EXPECT_EQ(table.Rows().size(), 2u);
        } else {
            // The refused write leaves the old file byte for byte, and the table still shows only
            // the 12 x 16 row.
            EXPECT_EQ(FileText(dir / "Scorest.ini"), old);
            EXPECT_EQ(table.Rows().size(), 1u);
        }
        // Either way the game still reads every table of the file.
        EXPECT_EQ(ReadProfileString(dir / "Scorest.ini", "other", "k", "", 98), "v");
    }
}

// Profile files as strings, refusing to read one larger than its limit as the disk store does.
class MemoryProfileStore final : public ProfileStore {
  public:
    // The store keeps files only in the Files map, keyed by full path.
    explicit MemoryProfileStore(std::uintmax_t limit) : Limit(limit) {}
    std::uintmax_t SizeLimit() const override { return Limit; }
    std::optional<std::string> Read(const std::filesystem::path& file) const override {
        const auto found = Files.find(file);
        // A file that is not in the map reads as empty text, like a new empty table.
        if (found == Files.end()) return std::string();
        // An over-limit file gives nullopt, a failed read, rather than a truncated text.
        if (found->second.size() > Limit) return std::nullopt;
        return found->second;
    }
    bool Replace(const std::filesystem::path& file, std::string_view text) override {
        // Every replace succeeds and overwrites the map entry.
        Files[file] = std::string(text);
        return true;
    }

    std::uintmax_t Limit;
    std::map<std::filesystem::path, std::string> Files;
};

TEST(BestTimesTableTest, ATableInAStoreOfItsOwnKeepsToItAndToItsLimit) {
    const std::string old = "[/p/tiger.jpg]\r\n0=12~16~Bo~300\r\n";
    ProfileText grown(old);
    grown.Set("/p/tiger.jpg", "1", FormatEntry(5, 8, "Ann", 61));
    // The size the file will have once the new entry is added; the cases set the store's limit
    // around it.
    const std::size_t needed = grown.Text().size();
    struct Case {
        const char* Name;
        std::uintmax_t Limit;
        bool Kept;
        std::size_t RowsAfter;
    };
    // When the old table is already over the limit, the read fails, so no rows are shown and
    // nothing is recorded.
    const Case cases[] = {
        {"room for the new entry", needed, true, 2},
        {"a byte short of it", needed - 1, false, 1},
        {"the old table already too large", old.size() - 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        MemoryProfileStore store(c.Limit);
        const std::filesystem::path file = dir / "Scorest.ini";
        store.Files[file] = old;
        BestTimesTable table(store);
        table.SetTable(dir.Path(), "/p/tiger.jpg");
        EXPECT_EQ(table.RecordTime(8, 5, "Ann", 61), c.Kept);
        EXPECT_EQ(store.Files[file], c.Kept ? grown.Text() : old);
        EXPECT_EQ(table.Rows().size(), c.RowsAfter);
        // The folder stays empty, so neither the table nor a lock file was written to disk; the
        // table used only the given store.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "the table reached the disk";
    }
}

TEST(PuzzleSolvedTest, ABestTimeThatCannotBeKeptIsReported) {
    TempDir dir;
    const std::string old = TableFileGrowingTo(8); // too full for the entry, whatever its time
    WriteText(dir / "Scorest.ini", old);
    test::FakeHost host;
    std::string lastName;
    auto nameBox = [](std::string_view, std::string_view) { return std::optional<std::string>("Ann"); };
    EXPECT_EQ(RecordSolvedGame({"/p/tiger.jpg", 8, 5, 61}, host, dir.Path(), lastName, nameBox),
              SolvedOutcome::NotKept);
    ASSERT_EQ(host.Messages.size(), 1u);
    // The message names the full path of the table file.
    EXPECT_EQ(host.Messages[0].Text,
              "Unable to save the best time to " + (dir / "Scorest.ini").string() + ".");
    EXPECT_EQ(host.Messages[0].Kind, Icon::Error);
    EXPECT_EQ(FileText(dir / "Scorest.ini"), old);
}

#ifndef _WIN32
TEST(BestTimesFileTest, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    TempDir dir;
    const std::string old = "[/p/tiger.jpg]\r\n0=12~16~Bo~300\r\n";
    WriteText(dir / "Scorest.ini", old);
    BestTimesTable table;
    table.SetTable(dir.Path(), "/p/tiger.jpg");
    // The limit leaves room for only 8 more bytes, too few for the new entry, so the write fails.
    const int result = test::RunWithFileSizeLimit(long(old.size()) + 8,
                                                  [&] { return table.RecordTime(8, 5, "Ann", 61) ? 1 : 0; });
    EXPECT_EQ(result, 0) << "1: written, 100 + n: ended by signal n";
    EXPECT_EQ(FileText(dir / "Scorest.ini"), old);
    // Only the table and its lock file remain; the failed write left no other file behind.
    EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"Scorest.ini", "Scorest.ini.lock"}));
}

TEST(BestTimesFileTest, AWriteWithoutTheLockIsRefused) {
    // A lock file that cannot be opened as one (a folder, or a link that is never followed) means
    // the table cannot be changed safely: nothing is written.
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "link");
        TempDir dir;
        const std::string old = "[/p/tiger.jpg]\r\n0=12~16~Bo~300\r\n";
        WriteText(dir / "Scorest.ini", old);
        if (folder)
            std::filesystem::create_directory(dir / "Scorest.ini.lock");
        else
            std::filesystem::create_symlink(dir / "elsewhere", dir / "Scorest.ini.lock");
        BestTimesTable table;
        table.SetTable(dir.Path(), "/p/tiger.jpg");
        // Without the lock, both RecordTime and Rewrite return false.
        EXPECT_FALSE(table.RecordTime(8, 5, "Ann", 61));
        EXPECT_FALSE(table.Rewrite(table.Rows()));
        EXPECT_EQ(FileText(dir / "Scorest.ini"), old);
        // The link's target was not created, so the link was never followed.
        EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    }
}

// Runs the recorder helper: it waits for a byte on its standard input, then records count best
// times for the picture, each of its own grid size, under name. Returns its process and the pipe
// to start it with.
std::pair<pid_t, int> StartRecorder(const std::filesystem::path& folder, int firstRow, int count,
                                    const std::string& name) {
    int start[2];
    // On a failed pipe, both the process and the pipe are returned as -1.
    if (::pipe(start) != 0) return {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end becomes the child's standard input, where the recorder's getchar waits. The
    // child closes the write end, so only the parent holds it.
    posix_spawn_file_actions_adddup2(&actions, start[0], 0);
    posix_spawn_file_actions_addclose(&actions, start[1]);
    const std::string program = MOSVIK_BEST_TIMES_RECORDER, folderText = folder.string(),
                      firstText = std::to_string(firstRow), countText = std::to_string(count);
    // posix_spawn takes non-const char pointers. The strings live in this function, so they
    // outlast the call.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(folderText.c_str()),
                               const_cast<char*>("/pictures/tiger.jpg"),
                               const_cast<char*>(firstText.c_str()),
                               const_cast<char*>(countText.c_str()),
                               const_cast<char*>(name.c_str()),
                               nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(start[0]);
    return {pid, start[1]};
}

// With Count 100, i / 50 gives two row counts and i % 50 gives columns 1 to 50. Each process
// therefore writes 100 distinct grids, 200 in all, with no grid shared.
TEST(BestTimesFileTest, TwoProgramsRecordingAtOnceLoseNothing) {
    TempDir dir;
    constexpr int Count = 100;
    // Each process records its own sizes: rows 1 and 2 for the first, 3 and 4 for the second.
    const auto first = StartRecorder(dir.Path(), 1, Count, "First");
    const auto second = StartRecorder(dir.Path(), 3, Count, "Second");
    ASSERT_GT(first.first, 0);
    ASSERT_GT(second.first, 0);
    // Both start their loops at the same moment.
    for (const int go : {first.second, second.second}) {
        // Writing a byte releases the recorder's getchar; both are released back to back so their
        // records overlap.
        EXPECT_EQ(::write(go, "g", 1), 1);
        ::close(go);
    }
    for (const pid_t pid : {first.first, second.first}) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Exit status 0 means every RecordTime call in that recorder returned true.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a recorder failed: " << status;
    }

    BestTimesTable table;
    table.SetTable(dir.Path(), "/pictures/tiger.jpg");
    std::map<std::pair<int, int>, std::pair<std::string, std::string>> found;
    for (const BestTimeRow& row : table.Rows()) {
        const GridSize size = ParseSize(row.Size);
        // A second row with the same grid would mean the two processes collided on an entry.
        EXPECT_TRUE(found.emplace(std::pair(size.Rows, size.Columns), std::pair(row.Name, row.Time)).second)
            << row.Size << " twice";
    }
    for (const auto& [firstRow, name] : {std::pair(1, "First"), std::pair(3, "Second")}) {
        for (int i = 0; i < Count; ++i) {
            // The recorder's sizes and times.
            const int rows = firstRow + i / 50, columns = 1 + i % 50;
            const auto entry = found.find({rows, columns});
            ASSERT_NE(entry, found.end()) << name << " lost " << rows << " x " << columns;
            EXPECT_EQ(entry->second.first, name);
            // Record i took 1 + i seconds, so each grid must show exactly that time under its own
            // process's name.
            EXPECT_EQ(entry->second.second, FormatTime(1 + i));
        }
    }
    // Exactly 200 rows: nothing was lost and nothing extra appeared.
    EXPECT_EQ(found.size(), std::size_t(2 * Count));
}
#endif

} // namespace
} // namespace mosvik
