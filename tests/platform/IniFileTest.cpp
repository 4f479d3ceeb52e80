/*
 * Pins down how platform::IniFile reads and edits settings files, and how AtomicFile replaces them
 * on disk. Most rules are tables of rows: file content, a request, and the value or the exact file
 * text that must result. Reading is tested first, then numbers and Booleans, then writing, refused
 * input and damaged files. The last part is about the disk: rights, links, a write that fails
 * halfway and leftover temporary files. Cases that depend on missing rights run in an unprivileged
 * child, whose result code says which check failed.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#ifdef _WIN32
#include "platform/win32/WideText.h"
#endif
#include "tests/support/TempDir.h"

using platform::IniFile;
using platform::IniReadError;
using platform::IniWriteError;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::runUnprivileged;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The system's words for a path whose folder is not there.
#ifdef _WIN32
const std::string kMissingFolderReason = platform::systemErrorText(3ul);  // ERROR_PATH_NOT_FOUND
#else
// Compared with the text inside the exception, so it has to match the system's wording for ENOENT
// exactly.
const std::string kMissingFolderReason = "No such file or directory";
#endif

// A literal with its NUL bytes.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    // N counts the NUL that the compiler adds at the end, which is dropped here; NULs written
    // inside the literal stay.
    return std::string(text, N - 1);
}

// A directory is listed in no fixed order, so the names are sorted before they are compared. The
// tests use the full list to show that no temporary file was left beside the settings.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The placeholder returned when nothing was thrown contains no path or reason, so the searches
// made in the result fail then too.
template <typename Body>
std::string messageOf(Body body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

// The members are built in the order they stand: the path needs the folder, and the IniFile needs
// the path. Settings.INI itself does not exist until a test writes it.
class IniFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("Settings.INI");
    IniFile ini{path};
};

// ---------------------------------------------------------------------------------------
// Reading

struct ReadCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::string expected;  // with default "<default>"
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

// The default is a text that no row stores, so a key present with an empty value can be told from
// a key that is missing.
TEST_P(IniRead, FindsTheValueAsWindowsDoes) {
    TempDir dir;
    writeFile(dir.file("a.ini"), GetParam().content);
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readString(GetParam().section, GetParam().key, "<default>"), GetParam().expected);
}

// Names are compared without case or surrounding blanks, and the first matching key wins, while
// sections of the same name act as one: b is found under the second [s]. A value loses its outer
// blanks but keeps its quotes and any further equals sign, so K=a=b gives "a=b". It ends at a NUL
// or after 2047 bytes. A UTF-8 mark is skipped only at the start of the file; before a key further
// down it becomes part of the key's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"Plain", "[System]\r\nDelay=30\r\n", "System", "Delay", "30"},
        ReadCase{"SectionCaseIgnored", "[system]\r\nDelay=30\r\n", "SYSTEM", "Delay", "30"},
        ReadCase{"KeyCaseIgnored", "[System]\r\nDELAY=30\r\n", "System", "delay", "30"},
        ReadCase{"MissingKey", "[System]\r\nDelay=30\r\n", "System", "Other", "<default>"},
        ReadCase{"MissingSection", "[System]\r\nDelay=30\r\n", "Other", "Delay", "<default>"},
        ReadCase{"KeyOfOtherSection", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "B", "x", "<default>"},
        ReadCase{"EmptyValueIsEmpty", "[S]\r\nK=\r\n", "S", "K", ""},
        ReadCase{"BlanksOnlyValueIsEmpty", "[S]\r\nK=   \t\r\n", "S", "K", ""},
        ReadCase{"BlanksAroundTrimmed", "[ S ]\r\n  K  =  a b  \r\n", "S", "K", "a b"},
        ReadCase{"NamesAskedWithBlanks", "[S]\r\nK=v\r\n", " S ", " K ", "v"},
        ReadCase{"EqualsInValueKept", "[S]\r\nK=a=b\r\n", "S", "K", "a=b"},
        ReadCase{"QuotesKept", "[S]\r\nK=\"x\"\r\n", "S", "K", "\"x\""},
        ReadCase{"FirstOfTwoKeysCounts", "[S]\r\nK=1\r\nK=2\r\n", "S", "K", "1"},
        ReadCase{"RepeatedSectionCountsAsOne", "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n", "S", "b", "2"},
        ReadCase{"CommentIsNoKey", "[S]\r\n;K=1\r\n", "S", ";K", "<default>"},
        ReadCase{"LfEndings", "[S]\nK=v\n", "S", "K", "v"}, ReadCase{"NoFinalNewline", "[S]\r\nK=v", "S", "K", "v"},
        ReadCase{"MixedEndings", "[S]\nA=1\r\nK=v\n", "S", "K", "v"},
        ReadCase{"Utf8MarkBeforeFirstSection", "\xEF\xBB\xBF[S]\r\nK=v\r\n", "S", "K", "v"},
        ReadCase{"Utf8MarkElsewhereIsText", "[S]\r\n\xEF\xBB\xBFK=v\r\n", "S", "K", "<default>"},
        ReadCase{"EightBitBytesKept", "[S]\r\nK=\xE9t\xE9\r\n", "S", "K", "\xE9t\xE9"},
        ReadCase{"ValueCutAtNul", bytes("[S]\r\nK=ab\0cd\r\n"), "S", "K", "ab"},
        ReadCase{"ValueCutAt2047", "[S]\r\nK=" + std::string(5000, 'x') + "\r\n", "S", "K", std::string(2047, 'x')},
        ReadCase{"ValueOf2047Whole", "[S]\r\nK=" + std::string(2047, 'y') + "\r\n", "S", "K", std::string(2047, 'y')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, MissingFileReadsAsDefaults) {
    EXPECT_EQ(ini.readString("S", "K", "d"), "d");
    EXPECT_EQ(ini.readInteger("S", "K", 42), 42);
    EXPECT_TRUE(ini.readBool("S", "K", true));
    EXPECT_TRUE(ini.readSectionLines("S").empty());
    EXPECT_FALSE(ini.sectionExists("S"));
    // Reading must not bring the file into being.
    EXPECT_FALSE(fileExists(path));
}

TEST_F(IniFileTest, MissingFolderReadsAsDefaults) {
    IniFile inMissingFolder(dir.file("no/such/folder/x.INI"));
    EXPECT_EQ(inMissingFolder.readString("S", "K", "d"), "d");
}

// Lines come back rebuilt as key, equals sign and value, so "1 = IN" gives "1=IN". The comment and
// the line without an equals sign are left out, the key with an empty value is kept, and the
// second [readers] adds to the first.
TEST_F(IniFileTest, SectionLinesInFileOrder) {
    writeFile(path, "[Readers]\r\n1 = IN\r\n; comment\r\nnot a key\r\n2=OUT\r\n[Other]\r\nx=1\r\n[readers]\r\n3=\r\n");
    EXPECT_EQ(ini.readSectionLines("READERS"), (std::vector<std::string>{"1=IN", "2=OUT", "3="}));
    EXPECT_TRUE(ini.sectionExists("readers"));
    EXPECT_FALSE(ini.sectionExists("Missing"));
}

TEST_F(IniFileTest, SectionLinesCutLongValues) {
    writeFile(path, "[S]\r\nK=" + std::string(3000, 'z') + "\r\n");
    // The cut applies to the value alone: with "K=" in front, the line returned has 2049
    // characters.
    EXPECT_EQ(ini.readSectionLines("S"), std::vector<std::string>{"K=" + std::string(2047, 'z')});
}

// ---------------------------------------------------------------------------------------
// Integers and Booleans

struct IntegerCase {
    const char* name;
    const char* text;
    bool valid;
    std::int64_t value;
};

class IniInteger : public ::testing::TestWithParam<IntegerCase> {};

// The output variable is checked only for texts that are accepted; for a refused text nothing is
// asserted about what it holds.
TEST_P(IniInteger, ParsesDecimalAndHex) {
    std::int64_t value = -777;
    EXPECT_EQ(platform::parseIniInteger(GetParam().text, value), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(value, GetParam().value);
    }
}

// Runs the same rows through a file. The default -777 is no row's value, so getting it back means
// that the text was refused.
TEST_P(IniInteger, ReadsFromTheFileOrTheDefault) {
    TempDir dir;
    writeFile(dir.file("a.ini"), std::string("[S]\r\nK=") + GetParam().text + "\r\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readInteger("S", "K", -777), GetParam().valid ? GetParam().value : -777);
}

// The rows touch both ends of the signed 64-bit range and the first value past each, which is
// refused rather than wrapped. Hexadecimal has the same upper end, so 0x8000000000000000 is too
// large and does not turn into a negative number. A sign is taken before decimal digits but not
// before 0x, and the whole text must be a number: 12abc is not read as 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniInteger,
    ::testing::Values(IntegerCase{"Zero", "0", true, 0}, IntegerCase{"Decimal", "1234", true, 1234},
                      IntegerCase{"Plus", "+15", true, 15}, IntegerCase{"Minus", "-15", true, -15},
                      IntegerCase{"LeadingZeros", "007", true, 7}, IntegerCase{"HexLower", "0x1f", true, 31},
                      IntegerCase{"HexUpper", "0XFF", true, 255},
                      IntegerCase{"Largest", "9223372036854775807", true, INT64_MAX},
                      IntegerCase{"Smallest", "-9223372036854775808", true, INT64_MIN},
                      IntegerCase{"HexLargest", "0x7fffffffffffffff", true, INT64_MAX},
                      IntegerCase{"TooLarge", "9223372036854775808", false, 0},
                      IntegerCase{"TooSmall", "-9223372036854775809", false, 0},
                      IntegerCase{"HexTooLarge", "0x8000000000000000", false, 0}, IntegerCase{"Empty", "", false, 0},
                      IntegerCase{"Text", "abc", false, 0}, IntegerCase{"TrailingText", "12abc", false, 0},
                      IntegerCase{"InnerBlank", "1 2", false, 0}, IntegerCase{"SignOnly", "-", false, 0},
                      IntegerCase{"DoubleSign", "--1", false, 0}, IntegerCase{"HexPrefixOnly", "0x", false, 0},
                      IntegerCase{"HexBadDigit", "0x1g", false, 0}, IntegerCase{"SignedHex", "-0x10", false, 0},
                      IntegerCase{"Fraction", "1.5", false, 0}, IntegerCase{"PascalHex", "$10", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A value is true when its integer is not zero, so -1 is true as well. The word "true" is no
// integer and gives the default, which is why it is asked for with both defaults.
TEST_F(IniFileTest, BooleansAreIntegers) {
    writeFile(path, "[S]\r\nyes=1\r\nminus=-1\r\nno=0\r\ntext=true\r\nempty=\r\n");
    EXPECT_TRUE(ini.readBool("S", "yes", false));
    EXPECT_TRUE(ini.readBool("S", "minus", false));
    EXPECT_FALSE(ini.readBool("S", "no", true));
    EXPECT_TRUE(ini.readBool("S", "text", true));
    EXPECT_FALSE(ini.readBool("S", "text", false));
    EXPECT_TRUE(ini.readBool("S", "empty", true));
    EXPECT_FALSE(ini.readBool("S", "missing", false));
}

TEST_F(IniFileTest, WritesIntegersInDecimalAndBooleansAsOneOrZero) {
    ini.writeInteger("S", "Neg", -42);
    ini.writeBool("S", "On", true);
    ini.writeBool("S", "Off", false);
    // The first write creates the file and the section; the later ones add their keys below in the
    // order they were made.
    EXPECT_EQ(readFile(path), "[S]\r\nNeg=-42\r\nOn=1\r\nOff=0\r\n");
    EXPECT_EQ(ini.readInteger("S", "Neg", 0), -42);
}

// ---------------------------------------------------------------------------------------
// Writing: where lines go, and that the other lines stay as they were

enum class Op { Write, Erase, Delete };

// One edit and the whole file expected after it. Erase uses only the section and Delete only the
// section and key; the fields an operation does not use are left empty in the rows.
struct WriteCase {
    const char* name;
    std::string before;
    Op op;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyWhatItMust) {
    TempDir dir;
    std::string path = dir.file("a.ini");
    // A row without earlier content starts with no file at all rather than an empty one, so it
    // also tests creation.
    if (!GetParam().before.empty()) writeFile(path, GetParam().before);
    IniFile ini(path);
    switch (GetParam().op) {
        case Op::Write: ini.writeString(GetParam().section, GetParam().key, GetParam().value); break;
        case Op::Erase: ini.eraseSection(GetParam().section); break;
        case Op::Delete: ini.deleteKey(GetParam().section, GetParam().key); break;
    }
    EXPECT_EQ(readFile(path), GetParam().after);
}

// A new key goes after the section's last key, ahead of blank lines and trailing comments, and a
// new section goes to the end behind one blank line. With a repeated section, a key is changed
// where it stands, and only a new one goes to the first copy. An edited line keeps the key's
// spelling but not its blanks: "  kEy = old" becomes "kEy=new". Writing changes the first of two
// equal keys, while deleting removes both. Line ends follow the file, and a missing last one is
// added only when a line must follow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"NewFileIsCrlf", "", Op::Write, "S", "K", "v", "[S]\r\nK=v\r\n"},
        WriteCase{"KeyKeepsItsPlace", "[S]\r\nA=1\r\nK=old\r\nB=2\r\n", Op::Write, "S", "K", "new",
                  "[S]\r\nA=1\r\nK=new\r\nB=2\r\n"},
        WriteCase{"KeyKeepsItsSpelling", "[S]\r\n  kEy = old\r\n", Op::Write, "s", "KEY", "new", "[S]\r\nkEy=new\r\n"},
        WriteCase{"OnlyFirstOfTwoKeysChanges", "[S]\r\nK=1\r\nK=2\r\n", Op::Write, "S", "K", "3",
                  "[S]\r\nK=3\r\nK=2\r\n"},
        WriteCase{"NewKeyAfterLastKeyBeforeBlankLines", "[S]\r\nA=1\r\n\r\n\r\n[T]\r\nB=2\r\n", Op::Write, "S", "K",
                  "v", "[S]\r\nA=1\r\nK=v\r\n\r\n\r\n[T]\r\nB=2\r\n"},
        WriteCase{"NewKeyBeforeTrailingComment", "[S]\r\nA=1\r\n; about T\r\n[T]\r\n", Op::Write, "S", "K", "v",
                  "[S]\r\nA=1\r\nK=v\r\n; about T\r\n[T]\r\n"},
        WriteCase{"NewKeyInEmptySection", "[S]\r\n\r\n[T]\r\n", Op::Write, "S", "K", "v", "[S]\r\nK=v\r\n\r\n[T]\r\n"},
        WriteCase{"NewKeyGoesToFirstOfRepeatedSection", "[S]\r\nA=1\r\n[T]\r\n[S]\r\nB=2\r\n", Op::Write, "S", "K", "v",
                  "[S]\r\nA=1\r\nK=v\r\n[T]\r\n[S]\r\nB=2\r\n"},
        WriteCase{"KeyOfRepeatedSectionChangedInPlace", "[S]\r\nA=1\r\n[T]\r\n[S]\r\nB=2\r\n", Op::Write, "S", "B", "3",
                  "[S]\r\nA=1\r\n[T]\r\n[S]\r\nB=3\r\n"},
        WriteCase{"NewSectionAtEndAfterBlankLine", "[S]\r\nA=1\r\n", Op::Write, "T", "K", "v",
                  "[S]\r\nA=1\r\n\r\n[T]\r\nK=v\r\n"},
        WriteCase{"NewSectionAfterExistingBlankLine", "[S]\r\nA=1\r\n\r\n", Op::Write, "T", "K", "v",
                  "[S]\r\nA=1\r\n\r\n[T]\r\nK=v\r\n"},
        WriteCase{"LfFileStaysLf", "[S]\nA=1\n", Op::Write, "S", "K", "v", "[S]\nA=1\nK=v\n"},
        WriteCase{"LfFileNewSection", "[S]\nA=1\n", Op::Write, "T", "K", "v", "[S]\nA=1\n\n[T]\nK=v\n"},
        WriteCase{"MissingFinalNewlineMended", "[S]\r\nA=1", Op::Write, "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n"},
        WriteCase{"MissingFinalNewlineUntouchedWhenNotLast", "[S]\r\nA=1\r\n[T]\r\nB=2", Op::Write, "S", "K", "v",
                  "[S]\r\nA=1\r\nK=v\r\n[T]\r\nB=2"},
        WriteCase{"EmptyValue", "[S]\r\nK=x\r\n", Op::Write, "S", "K", "", "[S]\r\nK=\r\n"},
        WriteCase{"ValueWrittenAsGiven", "", Op::Write, "S", "K", " a=b ", "[S]\r\nK= a=b \r\n"},
        WriteCase{"NamesTrimmed", "", Op::Write, " S ", " K ", "v", "[S]\r\nK=v\r\n"},
        WriteCase{"EraseSectionWithItsLines", "[A]\r\nx=1\r\n[S]\r\nK=1\r\n; c\r\n\r\n[B]\r\ny=2\r\n", Op::Erase, "s",
                  "", "", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        WriteCase{"EraseEveryCopyOfSection", "[S]\r\na=1\r\n[T]\r\nb=2\r\n[S]\r\nc=3\r\n", Op::Erase, "S", "", "",
                  "[T]\r\nb=2\r\n"},
        WriteCase{"EraseMissingSectionKeepsFile", "[A]\r\nx=1", Op::Erase, "S", "", "", "[A]\r\nx=1"},
        WriteCase{"EraseKeepsTextBeforeFirstSection", "junk\r\n[S]\r\nK=1\r\n", Op::Erase, "S", "", "", "junk\r\n"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[S]\r\nK=1\r\n", Op::Write, "S", "K", "2",
                  "\xEF\xBB\xBF[S]\r\nK=2\r\n"},
        WriteCase{"EraseSectionAfterByteOrderMark", "\xEF\xBB\xBF[S]\r\nK=1\r\n[T]\r\n", Op::Erase, "S", "", "",
                  "\xEF\xBB\xBF[T]\r\n"},
        WriteCase{"DeleteKey", "[S]\r\nA=1\r\nK=2\r\nB=3\r\n", Op::Delete, "S", "k", "", "[S]\r\nA=1\r\nB=3\r\n"},
        WriteCase{"DeleteEveryCopyOfKey", "[S]\r\nK=1\r\nA=1\r\nK=2\r\n", Op::Delete, "S", "K", "", "[S]\r\nA=1\r\n"},
        WriteCase{"DeleteLeavesOtherSectionsKey", "[S]\r\nK=1\r\n[T]\r\nK=2\r\n", Op::Delete, "T", "K", "",
                  "[S]\r\nK=1\r\n[T]\r\n"},
        WriteCase{"DeleteMissingKeyKeepsFile", "[S]\r\nA=1\r\n", Op::Delete, "S", "K", "", "[S]\r\nA=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The old section goes first, so the new one lands at the end of the file and takes the spelling
// given in the call. An empty list only erases. The blank line set before [readers] then stays
// behind, because it counts among the lines of [System].
TEST_F(IniFileTest, ReplaceSectionIsEraseThenWritesInOneGo) {
    writeFile(path, "[Readers]\r\n1=IN\r\n2=OUT\r\n\r\n[System]\r\nDelay=5\r\n");
    ini.replaceSection("readers", {{"3", "IN"}, {"4", "OUT"}});
    EXPECT_EQ(readFile(path), "[System]\r\nDelay=5\r\n\r\n[readers]\r\n3=IN\r\n4=OUT\r\n");
    ini.replaceSection("Readers", {});
    EXPECT_EQ(readFile(path), "[System]\r\nDelay=5\r\n\r\n");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"Settings.INI"});
}

// The first entry is valid and the second holds a line break. Neither the erasing nor the valid
// entry may reach the file, so a refusal cannot leave half a section.
TEST_F(IniFileTest, ReplaceSectionWithARefusedEntryChangesNothing) {
    writeFile(path, "[Readers]\r\n1=IN\r\n");
    EXPECT_THROW(ini.replaceSection("Readers", {{"2", "OUT"}, {"3", "bad\nline"}}), IniWriteError);
    EXPECT_EQ(readFile(path), "[Readers]\r\n1=IN\r\n");
}

// With nothing to remove there is nothing to write, so no empty file appears.
TEST_F(IniFileTest, EraseOrDeleteOnMissingFileCreatesNothing) {
    ini.eraseSection("S");
    ini.deleteKey("S", "K");
    EXPECT_FALSE(fileExists(path));
}

// Names with blanks inside are ordinary names. The second write to the same key replaces the
// first, and reading it back with other letter case gives the newer value.
TEST_F(IniFileTest, WriteThenReadRoundTrips) {
    ini.writeString("Departments", "Department names", "1,Sales,2,Stores,");
    ini.writeString("System", "Employee Number Field Name", "sFieldValue3");
    ini.writeString("Departments", "Department names", "3,Yard,");
    EXPECT_EQ(ini.readString("departments", "DEPARTMENT NAMES", ""), "3,Yard,");
    EXPECT_EQ(ini.readString("System", "Employee Number Field Name", ""), "sFieldValue3");
}

// The limit of 2047 bytes belongs to reading. The file keeps all 3000, so a value may come back
// shorter than it was written.
TEST_F(IniFileTest, LongValueIsWrittenWholeAndReadCut) {
    std::string value(3000, 'q');
    ini.writeString("S", "K", value);
    EXPECT_NE(readFile(path).find(value), std::string::npos);
    EXPECT_EQ(ini.readString("S", "K", ""), value.substr(0, 2047));
}

struct BadNameCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
};

class IniRefusedWrite : public ::testing::TestWithParam<BadNameCase> {};

TEST_P(IniRefusedWrite, ThrowsAndLeavesTheFileAlone) {
    TempDir dir;
    std::string path = dir.file("a.ini");
    writeFile(path, "[S]\r\nK=1\r\n");
    IniFile ini(path);
    // The text is caught from any standard exception, so the call is repeated below to pin the
    // type. The content check at the end therefore covers two refused attempts.
    std::string message = messageOf([&] { ini.writeString(GetParam().section, GetParam().key, GetParam().value); });
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_THROW(ini.writeString(GetParam().section, GetParam().key, GetParam().value), IniWriteError);
    EXPECT_EQ(readFile(path), "[S]\r\nK=1\r\n");
}

// Each of these would not read back as what was written. A key "a=b" would be read as key a, "[T]"
// would open a section, ";K" would be a comment, and a line break would let "Injected=1" become a
// key of its own. A NUL would end the value early when read.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRefusedWrite,
    ::testing::Values(BadNameCase{"EmptySection", " ", "K", "v"}, BadNameCase{"EmptyKey", "S", "", "v"},
                      BadNameCase{"SectionWithBracket", "a]b", "K", "v"}, BadNameCase{"KeyWithEquals", "S", "a=b", "v"},
                      BadNameCase{"KeyLikeSection", "S", "[T]", "v"}, BadNameCase{"KeyLikeComment", "S", ";K", "v"},
                      BadNameCase{"KeyWithLineBreak", "S", "a\nb", "v"},
                      BadNameCase{"SectionWithLineBreak", "S\r\n[T", "K", "v"},
                      BadNameCase{"ValueWithLf", "S", "K", "a\nInjected=1"},
                      BadNameCase{"ValueWithCr", "S", "K", "a\rb"},
                      BadNameCase{"ValueWithNul", "S", "K", bytes("a\0b")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Broken files: read as far as readable, and a write keeps the other lines as they were

struct BrokenCase {
    const char* name;
    std::string content;
    const char* key;       // in section "S"
    std::string expected;  // default "<default>"
};

class IniBrokenFile : public ::testing::TestWithParam<BrokenCase> {};

// Damage must neither stop reading nor be tidied away by a later write. The write adds a section
// that no row contains, so it has to go behind everything already there.
TEST_P(IniBrokenFile, ReadsWhatItCanAndKeepsTheRest) {
    TempDir dir;
    std::string path = dir.file("a.ini");
    writeFile(path, GetParam().content);
    IniFile ini(path);
    EXPECT_EQ(ini.readString("S", GetParam().key, "<default>"), GetParam().expected);
    // The lines returned are not compared; the call only has to get through the damaged content
    // without throwing.
    ini.readSectionLines("S");

    ini.writeString("Added", "New", "1");
    std::string after = readFile(path);
    // The old content must still be there as an unchanged beginning, byte for byte, including rows
    // with NULs or without a final line end.
    EXPECT_EQ(after.substr(0, GetParam().content.size()), GetParam().content);
    EXPECT_EQ(ini.readString("Added", "New", ""), "1");
    EXPECT_EQ(ini.readString("S", GetParam().key, "<default>"), GetParam().expected);
}

// An unclosed "[S" opens no section, so the K below it is not found. A lone carriage return ends
// no line: if it did, K=x would be the first K in the section and would win over K=v. The
// control-byte texts are split before the letter b because b is a hex digit and would otherwise
// join the escape in front of it. The long rows hold a line of one mebibyte, and its value is
// still cut at 2047 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniBrokenFile,
    ::testing::Values(BrokenCase{"Empty", "", "K", "<default>"},
                      BrokenCase{"OnlyNewlines", "\r\n\n\r\n", "K", "<default>"},
                      BrokenCase{"LineWithoutEquals", "[S]\r\ngarbage line\r\nK=v\r\n", "K", "v"},
                      BrokenCase{"TextBeforeAnySection", "K=outside\r\nmore\r\n[S]\r\nK=v\r\n", "K", "v"},
                      BrokenCase{"KeyOnlyBeforeSection", "K=outside\r\n", "K", "<default>"},
                      BrokenCase{"UnclosedSectionHeader", "[S\r\nK=v\r\n", "K", "<default>"},
                      BrokenCase{"EmptySectionName", "[]\r\nK=x\r\n[S]\r\nK=v\r\n", "K", "v"},
                      BrokenCase{"EmptyKeyName", "[S]\r\n=x\r\nK=v\r\n", "K", "v"},
                      BrokenCase{"ControlBytes",
                                 "[S]\r\n\x01\x02\x1b[0m=\x7f\r\nK=a\x01"
                                 "b\r\n",
                                 "K",
                                 "a\x01"
                                 "b"},
                      BrokenCase{"NulBytes", bytes("[S]\r\n\0\0\0\r\nK=v\0w\r\n"), "K", "v"},
                      BrokenCase{"NulInsideSectionHeader", bytes("[S\0x]\r\nK=v\r\n"), "K", "<default>"},
                      BrokenCase{"VeryLongLine", "[S]\r\n" + std::string(1 << 20, 'a') + "\r\nK=v\r\n", "K", "v"},
                      BrokenCase{"VeryLongKeyLine", "[S]\r\nK=" + std::string(1 << 20, 'b'), "K",
                                 std::string(2047, 'b')},
                      BrokenCase{"NoFinalNewline", "[S]\r\nK=v", "K", "v"},
                      BrokenCase{"LoneCarriageReturns", "[S]\rK=x\r\r\nK=v\r\n", "K", "v"},
                      BrokenCase{"BinaryNoise", bytes("\xff\xfe[\x00S]\n=\n[[\n]]\n"), "K", "<default>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Files on disk: atomicity, permissions, errors

// Permission bits and symbolic links are POSIX's; Windows files take their folder's rights.
#ifndef _WIN32
TEST_F(IniFileTest, ReplacedFileKeepsItsPermissionBits) {
    writeFile(path, "[S]\r\nK=1\r\n");
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a replacement
    // that did not take over the old bits would show.
    chmod(path.c_str(), 0640);
    ini.writeString("S", "K", "2");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask removes the file type, which st_mode holds together with the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"Settings.INI"});
}

TEST_F(IniFileTest, WriteThroughSymbolicLinkKeepsTheLink) {
    std::string target = dir.file("real.ini");
    writeFile(target, "[S]\r\nK=1\r\n");
    // Renaming a new file over the link's own path would put a regular file there and leave the
    // target as it was. The two checks below rule that out: the link is still a link, and the new
    // value is in the file it points to.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ini.writeString("S", "K", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readFile(target), "[S]\r\nK=2\r\n");
}

#endif

TEST_F(IniFileTest, WriteIntoMissingFolderNamesTheFile) {
    IniFile inMissingFolder(dir.file("missing/x.INI"));
    std::string message = messageOf([&] { inMissingFolder.writeString("S", "K", "v"); });
    EXPECT_NE(message.find(dir.file("missing/x.INI")), std::string::npos) << message;
    // The message must carry the system's reason beside the path, so that the user learns that the
    // folder is what is missing.
    EXPECT_NE(message.find(kMissingFolderReason), std::string::npos) << message;
    EXPECT_THROW(inMissingFolder.writeString("S", "K", "v"), IniWriteError);
}

// A folder at the path is not taken for a missing file: even reading throws instead of giving the
// default.
TEST_F(IniFileTest, FolderInPlaceOfFileCannotBeReadOrWritten) {
    std::filesystem::create_directory(path);
    EXPECT_THROW(ini.readString("S", "K", ""), IniReadError);
    EXPECT_THROW(ini.writeString("S", "K", "v"), IniWriteError);
}

// Another account's rights and a file-size limit need a POSIX child process.
#ifndef _WIN32
// The unprivileged cases run in a child process; its exit code says which check failed.
struct ChildCase {
    std::string path;
    std::string expectedInMessage;
};

// Returns 0 when the write was refused as expected, 1 when nothing was thrown, 2 when the message
// lacks the path, 3 when it lacks the reason, and 4 when the old value can no longer be read.
int writeMustFailNamingTheFile(void* argument) {
    auto* c = static_cast<ChildCase*>(argument);
    IniFile ini(c->path);
    try {
        ini.writeString("S", "K", "changed");
    } catch (const IniWriteError& error) {
        std::string message = error.what();
        if (message.find(c->path) == std::string::npos) return 2;
        if (message.find(c->expectedInMessage) == std::string::npos) return 3;
        // Read through the same object that failed to write, so a refused change must not linger
        // in it either.
        if (ini.readString("S", "K", "") != "1") return 4;
        return 0;
    }
    return 1;
}

// Returns 0 for a read error that names the file, 2 for one that does not, and 1 when the read
// went through.
int readMustThrow(void* argument) {
    auto* c = static_cast<ChildCase*>(argument);
    IniFile ini(c->path);
    try {
        ini.readString("S", "K", "");
    } catch (const IniReadError& error) {
        return std::string(error.what()).find(c->path) == std::string::npos ? 2 : 0;
    }
    return 1;
}

TEST_F(IniFileTest, ReadOnlyFolderRefusesWriteAndKeepsOldFileWhole) {
    std::string folder = dir.file("ro");
    std::filesystem::create_directory(folder);
    ChildCase c{folder + "/x.INI", "Permission denied"};
    writeFile(c.path, "[S]\r\nK=1\r\n");
    // The file itself is writable for everyone, so the refusal has to come from the folder, where
    // nobody but a privileged user may add or replace an entry.
    chmod(c.path.c_str(), 0666);
    chmod(folder.c_str(), 0555);
    EXPECT_EQ(runUnprivileged(writeMustFailNamingTheFile, &c), 0);
    EXPECT_EQ(readFile(c.path), "[S]\r\nK=1\r\n");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"x.INI"});
}

TEST_F(IniFileTest, ReadOnlyFileRefusesWriteEvenInWritableFolder) {
    std::string folder = dir.file("rw");
    std::filesystem::create_directory(folder);
    chmod(folder.c_str(), 0777);
    ChildCase c{folder + "/x.INI", "Permission denied"};
    writeFile(c.path, "[S]\r\nK=1\r\n");
    // On POSIX, replacing a file by renaming needs rights on the folder only, and here the folder
    // grants them to everyone. The file's own read-only mode therefore has to be respected
    // separately, or the write would succeed.
    chmod(c.path.c_str(), 0444);
    EXPECT_EQ(runUnprivileged(writeMustFailNamingTheFile, &c), 0);
    EXPECT_EQ(readFile(c.path), "[S]\r\nK=1\r\n");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"x.INI"});
}

int writeCutShortByFileSizeLimit(void* argument) {
    auto* c = static_cast<ChildCase*>(argument);
    // By default this signal ends the process when a write passes the limit. Ignored, it leaves
    // the write to fail with EFBIG, whose text "File too large" is looked for below.
    signal(SIGXFSZ, SIG_IGN);
    // The limit is 1024 bytes and the value 5000, so the write is bound to stop partway. Both the
    // soft and the hard limit are lowered, and an unprivileged process cannot raise the hard one
    // again, which is a reason to do this in a child. Code 10 means that the limit could not be
    // set.
    rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    IniFile ini(c->path);
    try {
        ini.writeString("S", "K", std::string(5000, 'v'));
    } catch (const IniWriteError& error) {
        std::string message = error.what();
        if (message.find(c->path) == std::string::npos) return 2;
        if (message.find("File too large") == std::string::npos) return 3;
        return 0;
    }
    return 1;
}

TEST_F(IniFileTest, WriteFailingHalfwayLeavesOldFileWholeAndNoTemporaryFile) {
    std::string folder = dir.file("rw");
    std::filesystem::create_directory(folder);
    // Both folder and file allow writing here, so the size limit is the only thing that can make
    // the write fail.
    chmod(folder.c_str(), 0777);
    ChildCase c{folder + "/x.INI", ""};
    writeFile(c.path, "[S]\r\nK=1\r\n");
    chmod(c.path.c_str(), 0666);
    EXPECT_EQ(runUnprivileged(writeCutShortByFileSizeLimit, &c), 0);
    EXPECT_EQ(readFile(c.path), "[S]\r\nK=1\r\n");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"x.INI"});
}

TEST_F(IniFileTest, UnreadableFileThrowsReadError) {
    ChildCase c{path, ""};
    writeFile(path, "[S]\r\nK=1\r\n");
    // Write-only for the owner and closed to others. The file exists, so failing to open it must
    // be reported; giving the default would hide settings that are there.
    chmod(path.c_str(), 0200);
    EXPECT_EQ(runUnprivileged(readMustThrow, &c), 0);
}

// The value written equals the one stored, so there is nothing to change on disk. Both the file
// and the folder are read-only, which means that any attempt to replace the file would fail and
// give result 1.
TEST_F(IniFileTest, UnchangedWriteToReadOnlyFileSucceedsAsOnWindows) {
    std::string folder = dir.file("ro");
    std::filesystem::create_directory(folder);
    ChildCase c{folder + "/x.INI", ""};
    writeFile(c.path, "[S]\r\nK=changed\r\n");
    chmod(c.path.c_str(), 0444);
    chmod(folder.c_str(), 0555);
    EXPECT_EQ(runUnprivileged(
                  [](void* argument) {
                      IniFile ini(static_cast<ChildCase*>(argument)->path);
                      try {
                          ini.writeString("S", "K", "changed");
                      } catch (const IniWriteError&) {
                          return 1;
                      }
                      return 0;
                  },
                  &c),
              0);
}

#endif

// ---------------------------------------------------------------------------------------
// AtomicFile itself

TEST(AtomicFile, ReadWholeFileTellsMissingFromEmpty) {
    TempDir dir;
    // The old text shows that the call clears its output even when the file is missing. Since the
    // content is empty in both cases, only the return value tells a missing file from an empty
    // one.
    std::string content = "stale";
    EXPECT_FALSE(platform::readWholeFile(dir.file("missing"), content));
    EXPECT_TRUE(content.empty());
    writeFile(dir.file("empty"), "");
    EXPECT_TRUE(platform::readWholeFile(dir.file("empty"), content));
    EXPECT_TRUE(content.empty());
}

TEST(AtomicFile, WritesBinaryContentWhole) {
    TempDir dir;
    std::string content;
    // Cut to a byte, i * 7 runs through all 256 values in every 256 steps, because 7 and 256 share
    // no factor. The content thus holds NULs and line ends throughout, and any translation or
    // early stop would show.
    for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);
    platform::writeFileAtomically(dir.file("blob"), content);
    std::string back;
    ASSERT_TRUE(platform::readWholeFile(dir.file("blob"), back));
    EXPECT_EQ(back, content);
}

#ifndef _WIN32
TEST(AtomicFile, NewFileGetsUsualPermissions) {
    TempDir dir;
    // With this umask the usual 0666 for new files becomes 0644, whereas a private temporary file
    // moved into place unchanged would show 0600. The mask belongs to the whole process, so it is
    // set back before the checks, where a failed ASSERT would leave the test early.
    mode_t old = umask(022);
    platform::writeFileAtomically(dir.file("new"), "x");
    umask(old);
    struct stat info {};
    ASSERT_EQ(stat(dir.file("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

#endif

TEST(AtomicFile, RefusesToReplaceAFolder) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    EXPECT_THROW(platform::writeFileAtomically(dir.file("sub"), "x"), std::runtime_error);
    // The folder is still the only entry, so the refused write left no temporary file next to it.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"sub"});
}

}  // namespace
