/*
 * Exercises a registry kept as files: the names in a key path become folders below a root, and the
 * last one a .reg file with a line for each value. Tests write through RegistryKey and compare the
 * raw file text, or place hand-written text and read it back. An open that is refused gives an
 * empty result, and a read returns a status that tells a missing value from one of the wrong type.
 * Checks of file permissions run through runUnprivileged, with callbacks whose return number tells
 * the outcome.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/RegistryKeyFile.h"
#include "tests/support/TempDir.h"

using platform::RegistryError;
using platform::RegistryKey;
using platform::RegistryReadStatus;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::runUnprivileged;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Taking the array by reference keeps its size, where a conversion from const char* would stop at
// the first NUL. N counts the literal's closing NUL too: "A\0B" has N = 4 and gives three bytes.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// Lists folders as well as files, relative to the given folder. They are sorted because directory
// iteration has no fixed order, and the tests compare the whole list.
std::vector<std::string> treeOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A path that stat cannot reach gives 0, which matches none of the modes expected in these tests.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class RegistryTest : public ::testing::Test {
protected:
    TempDir dir;
    // Only a name at first: the folder appears when a key is opened with create set. It is built
    // from dir and so must stay declared after it.
    std::string root = dir.file("hklm");

    // Throws when open gives an empty result, so the test fails at once and the empty result is
    // not dereferenced.
    RegistryKey create(const char* keyPath) {
        auto key = RegistryKey::open(root, keyPath, true);
        if (!key) throw std::runtime_error(std::string("cannot create ") + keyPath);
        return *key;
    }
};

// ---------------------------------------------------------------------------------------
// The root

class EnvironmentGuard {
public:
    // Copies the old value, because a later setenv may invalidate the text that getenv points to.
    // A variable that was not set leaves old_ empty, which differs from one set to an empty
    // string.
    explicit EnvironmentGuard(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) old_ = value;
    }
    // Restores a variable that was set, even to an empty string, and removes one that was not, so
    // later tests in this process see the environment as it was.
    ~EnvironmentGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(RegistryRoot, ComesFromTheEnvironmentOrTheBuild) {
    EnvironmentGuard guard("HKLM_ROOT");
    setenv("HKLM_ROOT", "/tmp/some-root", 1);
    EXPECT_EQ(platform::hklmRoot(), "/tmp/some-root");
    // A variable set to an empty string counts as not set, and the built-in root applies.
    setenv("HKLM_ROOT", "", 1);
    EXPECT_EQ(platform::hklmRoot(), HKLM_DEFAULT_ROOT_FOR_TESTS);
    unsetenv("HKLM_ROOT");
    EXPECT_EQ(platform::hklmRoot(), HKLM_DEFAULT_ROOT_FOR_TESTS);
}

// ---------------------------------------------------------------------------------------
// Opening keys

TEST_F(RegistryTest, MissingKeyIsNotOpenedWithoutCreate) {
    EXPECT_FALSE(RegistryKey::open(root, "Software\\Pelkor", false));
    // A lookup without create must leave no trace, not even the root folder.
    EXPECT_FALSE(fileExists(root));
}

TEST_F(RegistryTest, CreateMakesFoldersAndAnEmptyKeyFile) {
    // Under this mask a folder asked for with 0755 would get 0700 and a file asked for with 0644
    // would get 0600. The modes expected below therefore hold only if they are set whatever the
    // mask is. The old mask is put back before ASSERT_TRUE, which can leave the test early.
    mode_t old = umask(077);
    auto key = RegistryKey::open(root, "Software\\Pelkor\\Hourwise Rerodidi", true);
    umask(old);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->filePath(), root + "/Software/Pelkor/Hourwise Rerodidi.reg");
    EXPECT_EQ(readFile(key->filePath()), "");
    EXPECT_EQ(modeOf(root), 0755u);
    EXPECT_EQ(modeOf(root + "/Software"), 0755u);
    EXPECT_EQ(modeOf(root + "/Software/Pelkor"), 0755u);
    EXPECT_EQ(modeOf(key->filePath()), 0644u);

    auto again = RegistryKey::open(root, "Software\\Pelkor\\Hourwise Rerodidi", false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->filePath(), key->filePath());
}

TEST_F(RegistryTest, CreateKeepsAnExistingKeysValues) {
    create("Software\\K").writeString("v", "kept");
    EXPECT_EQ(create("Software\\K").readString("v").value, "kept");
}

TEST_F(RegistryTest, KeyNamesMatchWithoutRegardToCase) {
    auto key = create("Software\\BioStar to Hourwise Rerodidi");
    key.writeString("x", "1");
    auto other = RegistryKey::open(root, "SOFTWARE\\biostar TO hourwise rerodidi", false);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->filePath(), key.filePath());
    // Value names ignore case as well: x was written and X finds it.
    EXPECT_EQ(other->readString("X").value, "1");
    // Creating with another spelling finds the same key instead of making a second one.
    auto created = RegistryKey::open(root, "software\\BIOSTAR TO HOURWISE RERODIDI", true);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->filePath(), key.filePath());
}

TEST_F(RegistryTest, FolderOfSubkeysWithoutKeyFileIsNoKey) {
    // This makes the folder A and the file A/B.reg but no A.reg, and a key exists only where its
    // own .reg file does.
    create("A\\B");
    EXPECT_FALSE(RegistryKey::open(root, "A", false));
    EXPECT_TRUE(RegistryKey::open(root, "A\\B", false));
}

struct BadPathCase {
    const char* name;
    // A std::string and not a const char*, because one row holds a NUL in the middle.
    std::string path;
};

class RegistryBadPath : public ::testing::TestWithParam<BadPathCase> {};

TEST_P(RegistryBadPath, IsRefusedAndCreatesNothing) {
    TempDir dir;
    // The root sits one level down so that a path climbing out of it still lands inside dir. Both
    // ../escape and A\..\..\B would end up in inner, where the listing of dir.path() would show
    // them.
    std::string root = dir.file("inner/hklm");
    std::filesystem::create_directories(root);
    EXPECT_FALSE(RegistryKey::open(root, GetParam().path, true));
    EXPECT_FALSE(RegistryKey::open(root, GetParam().path, false));
    EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{"inner", "inner/hklm"}));
}

// Empty parts, dots and slashes are refused, not tidied up. The NUL row matters because a path
// handed to the system as a C string ends at its first NUL, so that A\0B would quietly name A.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryBadPath,
                         ::testing::Values(BadPathCase{"Empty", ""}, BadPathCase{"LeadingBackslash", "\\Software"},
                                           BadPathCase{"TrailingBackslash", "Software\\"},
                                           BadPathCase{"DoubleBackslash", "A\\\\B"}, BadPathCase{"Dot", "."},
                                           BadPathCase{"DotDot", ".."}, BadPathCase{"DotInside", "A\\.\\B"},
                                           BadPathCase{"DotDotInside", "A\\..\\..\\B"}, BadPathCase{"Slash", "A/B"},
                                           BadPathCase{"SlashUp", "../escape"},
                                           BadPathCase{"AbsoluteSlash", "/etc/passwd"},
                                           BadPathCase{"Nul", bytes("A\0B")}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Values

struct StringCase {
    const char* name;
    std::string value;
    std::string line;  // as stored, after "\"v\"="
};

class RegistryString : public ::testing::TestWithParam<StringCase> {};

TEST_P(RegistryString, IsStoredEscapedAndReadBack) {
    TempDir dir;
    auto key = RegistryKey::open(dir.file("hklm"), "K", true);
    ASSERT_TRUE(key);
    key->writeString("v", GetParam().value);
    // Compares the raw file as well as the value read back, since a mistake made alike in writing
    // and reading would cancel out in a round trip.
    EXPECT_EQ(readFile(key->filePath()), "\"v\"=" + GetParam().line + "\n");
    auto read = key->readString("v");
    EXPECT_EQ(read.status, RegistryReadStatus::Ok);
    EXPECT_EQ(read.value, GetParam().value);
}

// Quotes and backslashes get a backslash in front, and control bytes become \x with two lower-case
// digits: a tab, byte 9, is stored as \x09. Bytes from 0x80 up are written raw. The text
// dword:00000001 stays text because it is stored in quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryString,
    ::testing::Values(StringCase{"Plain", "Provider=MSDASQL.1;Data Source=x", "\"Provider=MSDASQL.1;Data Source=x\""},
                      StringCase{"Empty", "", "\"\""},
                      StringCase{"QuotesAndBackslashes", "C:\\a \"b\"\\", "\"C:\\\\a \\\"b\\\"\\\\\""},
                      StringCase{"ControlBytes", "a\r\nb\tc\x7f", "\"a\\x0d\\x0ab\\x09c\\x7f\""},
                      StringCase{"EightBit", "\xe9\xff\x80", "\"\xe9\xff\x80\""},
                      StringCase{"LooksLikeDword", "dword:00000001", "\"dword:00000001\""},
                      StringCase{"BlanksKept", "  x  ", "\"  x  \""},
                      StringCase{"Long", std::string(100000, 'L'), "\"" + std::string(100000, 'L') + "\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, EveryByteButNulSurvives) {
    std::string all;
    // Starts at 1 because a NUL would end the string. The same 255 bytes serve as name and value,
    // so names have to survive storage just as values do.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    auto key = create("K");
    key.writeString(all, all);
    EXPECT_EQ(key.readString(all).value, all);
}

TEST_F(RegistryTest, NulEndsAString) {
    auto key = create("K");
    // Passes all seven bytes, so it is the registry code that cuts the value at the NUL, not the
    // conversion from a literal.
    key.writeString("v", bytes("abc\0def"));
    EXPECT_EQ(key.readString("v").value, "abc");
}

TEST_F(RegistryTest, DwordsAreEightLowerCaseHexDigits) {
    auto key = create("K");
    // 42 is 2 * 16 + 10, hence 2a, padded with zeros to eight digits. The maximum below fills all
    // eight.
    key.writeInteger("Protocol", 42);
    key.writeInteger("Max", 0xFFFFFFFFu);
    EXPECT_EQ(readFile(key.filePath()), "\"Protocol\"=dword:0000002a\n\"Max\"=dword:ffffffff\n");
    EXPECT_EQ(key.readInteger("protocol").value, 42u);
    EXPECT_EQ(key.readInteger("MAX").value, 0xFFFFFFFFu);
}

TEST_F(RegistryTest, ReadsTellMissingAndWrongType) {
    auto key = create("K");
    // The text "1" would parse as a number, yet reading it as an integer gives WrongType: there is
    // no conversion between the two types.
    key.writeString("text", "1");
    key.writeInteger("number", 1);
    EXPECT_EQ(key.readString("missing").status, RegistryReadStatus::Missing);
    EXPECT_EQ(key.readInteger("missing").status, RegistryReadStatus::Missing);
    EXPECT_EQ(key.readString("number").status, RegistryReadStatus::WrongType);
    EXPECT_EQ(key.readInteger("text").status, RegistryReadStatus::WrongType);
    EXPECT_TRUE(key.readString("text").ok());
    EXPECT_TRUE(key.readInteger("number").ok());
}

TEST_F(RegistryTest, RewriteKeepsPlaceAndSpellingAndAppendsNewValues) {
    auto key = create("K");
    key.writeString("Server", "a");
    key.writeInteger("Protocol", 1);
    // Another spelling finds the existing line: the value changes, while the name stays Server and
    // the line stays first. Writing text over the integer Protocol likewise keeps its line but
    // changes its type. Only User is new, so it goes to the end.
    key.writeString("SERVER", "b");
    key.writeString("User", "u");
    key.writeString("protocol", "now text");
    EXPECT_EQ(readFile(key.filePath()), "\"Server\"=\"b\"\n\"Protocol\"=\"now text\"\n\"User\"=\"u\"\n");
    EXPECT_EQ(key.readInteger("Protocol").status, RegistryReadStatus::WrongType);
}

TEST_F(RegistryTest, WritesLeaveNoTemporaryFiles) {
    auto key = create("Software\\K");
    for (int i = 0; i < 5; ++i) key.writeInteger("n", static_cast<std::uint32_t>(i));
    // The listing covers the whole tree below the root, so a file left behind by any of the five
    // writes would show up here.
    EXPECT_EQ(treeOf(root), (std::vector<std::string>{"Software", "Software/K.reg"}));
}

TEST_F(RegistryTest, KeyFileDeletedAfterOpeningReadsAsEmptyAndIsWrittenAgain) {
    auto key = create("K");
    // A key file that has gone counts as an empty one, for reading and for writing, so a key that
    // is already open goes on working.
    std::filesystem::remove(key.filePath());
    EXPECT_EQ(key.readString("v").status, RegistryReadStatus::Missing);
    key.writeString("v", "x");
    EXPECT_EQ(key.readString("v").value, "x");
}

// ---------------------------------------------------------------------------------------
// Broken key files

struct BrokenCase {
    const char* name;
    std::string content;
    RegistryReadStatus stringStatus;  // of value "v" read as text
    std::string text;
};

class RegistryBrokenFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(RegistryBrokenFile, ReadsWhatItCanAndKeepsTheRest) {
    TempDir dir;
    std::string root = dir.file("hklm");
    std::filesystem::create_directories(root);
    writeFile(root + "/K.reg", GetParam().content);
    auto key = RegistryKey::open(root, "K", false);
    ASSERT_TRUE(key);
    auto read = key->readString("v");
    EXPECT_EQ(read.status, GetParam().stringStatus);
    // The text is compared only for a successful read; the other rows leave it empty.
    if (read.ok()) {
        EXPECT_EQ(read.value, GetParam().text);
    }
    // The result is not checked, as it differs from row to row. The call only has to return
    // without throwing, whatever the file holds.
    key->readInteger("v");

    key->writeString("added", "1");
    std::string after = readFile(key->filePath());
    // The new value goes after the old content, which has to stay byte for byte, unreadable lines
    // included.
    EXPECT_EQ(after.substr(0, GetParam().content.size()), GetParam().content);
    EXPECT_EQ(key->readString("added").value, "1");
    // Matters most where the content lacks a final newline. If the new value were joined to
    // "v"="x", that line would have trailing text and v would turn from Ok to Missing, so the
    // writer has to end the open line first.
    EXPECT_EQ(key->readString("v").status, GetParam().stringStatus);
}

using S = RegistryReadStatus;
// A line that cannot be parsed reads as Missing, and WrongType means that a valid dword was found.
// So dword:2a is accepted with two digits, while nine digits are refused even when the first ones
// are zeros. Where a name occurs twice, in whatever case, the first line counts. A NUL ends the
// text whether it is escaped or raw.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryBrokenFile,
    ::testing::Values(BrokenCase{"Empty", "", S::Missing, ""},
                      BrokenCase{"CrlfEndings", "\"a\"=\"1\"\r\n\"v\"=\"x\"\r\n", S::Ok, "x"},
                      BrokenCase{"NoFinalNewline", "\"v\"=\"x\"", S::Ok, "x"},
                      BrokenCase{"BlanksAround", "  \"v\"  =  \"x\"  \n", S::Ok, "x"},
                      BrokenCase{"GarbageLines", "garbage\n[section]\n=\n\"\n\"v\"=\"x\"\n", S::Ok, "x"},
                      BrokenCase{"UnclosedName", "\"v=\"x\"\n", S::Missing, ""},
                      BrokenCase{"UnclosedText", "\"v\"=\"x\n", S::Missing, ""},
                      BrokenCase{"TrailingText", "\"v\"=\"x\" junk\n", S::Missing, ""},
                      BrokenCase{"BadEscape", "\"v\"=\"a\\qb\"\n", S::Missing, ""},
                      BrokenCase{"ShortHexEscape", "\"v\"=\"a\\x4\"\n", S::Missing, ""},
                      BrokenCase{"BackslashAtEnd", "\"v\"=\"a\\", S::Missing, ""},
                      BrokenCase{"UpperCaseHexEscape", "\"v\"=\"\\x4A\"\n", S::Ok, "J"},
                      BrokenCase{"NulEscapeEndsText", "\"v\"=\"ab\\x00cd\"\n", S::Ok, "ab"},
                      BrokenCase{"RawNulInLine", bytes("\"v\"=\"a\0b\"\n"), S::Ok, "a"},
                      BrokenCase{"RawControlBytes", "\"v\"=\"a\x01\x1b\x7f\"\n", S::Ok, "a\x01\x1b\x7f"},
                      BrokenCase{"DwordShort", "\"v\"=dword:2a\n", S::WrongType, ""},
                      BrokenCase{"DwordUpperCase", "\"v\"=DWORD:0000002A\n", S::WrongType, ""},
                      BrokenCase{"DwordTooLong", "\"v\"=dword:000000001\n", S::Missing, ""},
                      BrokenCase{"DwordEmpty", "\"v\"=dword:\n", S::Missing, ""},
                      BrokenCase{"DwordNotHex", "\"v\"=dword:xyz\n", S::Missing, ""},
                      BrokenCase{"FirstOfTwoCounts", "\"v\"=\"1\"\n\"V\"=\"2\"\n", S::Ok, "1"},
                      BrokenCase{"VeryLongLine", std::string(1 << 20, '"') + "\n\"v\"=\"x\"\n", S::Ok, "x"},
                      BrokenCase{"BinaryNoise", bytes("\xff\xfe\0\"\\\n\"\\x\n"), S::Missing, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryKeyFile, IntegerReadsFromBrokenFile) {
    // Parses the text directly, with no file on disk. Upper-case digits are accepted: 2A is 2 * 16
    // + 10 = 42.
    platform::RegistryKeyFile keyFile("\"v\"=dword:2A\n");
    auto entry = keyFile.find("V");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isDword);
    EXPECT_EQ(entry->dword, 42u);
}

// A hand-written line that names a value but cannot be read is found, so that a reader can
// say why the value is missing; lines of other values and readable lines are not.
TEST(RegistryKeyFile, FindsTheUnreadableLineOfAValue) {
    struct Case {
        const char* content;
        // Counted from 1, comment lines included; empty when no unreadable line names the value.
        std::optional<std::size_t> line;
    };
    const Case cases[] = {
        {"\"v\"=\"srv\\\\SQLEXPRESS\"\n", std::nullopt},  // srv\\SQLEXPRESS: an escaped backslash reads
        {"\"v\"=\"srv\\SQLEXPRESS\"\n", 1},               // srv\SQLEXPRESS: \S is no escape
        {"; comment\n\"V\" = \"Server=srv\\qSQL\"\n", 2},
        {"\"v\"=\"PWD=a\"b\"\n", 1},  // a lone quote
        {"\"v\"=\"unterminated\n", 1},
        {"\"w\"=\"a\\qb\"\n", std::nullopt},  // another value's line
        {"\"v\"\n", std::nullopt},            // no "=": not a value line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::RegistryKeyFile(c.content).unreadableLineNaming("v"), c.line) << c.content;
    }
}

// ---------------------------------------------------------------------------------------
// Rights: what a user without write access may do (checked in an unprivileged child)

struct RightsCase {
    const char* name;
    mode_t rootMode;  // of the folder that holds the key file
    mode_t fileMode;  // 0 when the key file does not exist
    bool create;
    bool opens;
};

class RegistryRights : public ::testing::TestWithParam<RightsCase> {};

// The callback gets a single pointer, so the root and the flag travel together.
struct OpenArgs {
    std::string root;
    bool create;
};

// 0 when the key opened, 1 when it did not and the reason names the place and the system's
// reason, 2 when it did not and the reason says less.
int openInChild(void* argument) {
    auto* args = static_cast<OpenArgs*>(argument);
    std::string whyNot;
    if (RegistryKey::open(args->root, "Software\\K", args->create, whyNot)) return 0;
    // The failure may lie in the folder or in the key file inside it. Both paths contain this
    // text, so either one counts as naming the place.
    const bool named = whyNot.find(args->root + "/Software") != std::string::npos;
    return named && whyNot.find("Permission denied") != std::string::npos ? 1 : 2;
}

TEST_P(RegistryRights, FullAccessNeedsWritableFileAndFolder) {
    TempDir dir;
    OpenArgs args{dir.file("hklm"), GetParam().create};
    std::filesystem::create_directories(args.root + "/Software");
    if (GetParam().fileMode != 0) {
        writeFile(args.root + "/Software/K.reg", "\"v\"=\"x\"\n");
        // chmod sets exactly the mode given, whereas the mode of a newly made file or folder is
        // trimmed by the umask.
        chmod((args.root + "/Software/K.reg").c_str(), GetParam().fileMode);
    }
    chmod((args.root + "/Software").c_str(), GetParam().rootMode);
    EXPECT_EQ(runUnprivileged(openInChild, &args), GetParam().opens ? 0 : 1);
    // A create that was refused must not leave a key file behind.
    if (GetParam().fileMode == 0 && !GetParam().opens) {
        EXPECT_FALSE(fileExists(args.root + "/Software/K.reg"));
    }
}

// The file and folder belong to the account that runs the test, so the other account gets the
// group or other digit, which are equal in every row: 0644 lets it read only, 0222 write only, and
// 0755 bars new files in the folder. A writable file in such a folder is still refused, and so is
// a read-only file when create is set.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryRights,
                         ::testing::Values(RightsCase{"WritableFileAndFolder", 0777, 0666, false, true},
                                           RightsCase{"ReadOnlyFile", 0777, 0644, false, false},
                                           RightsCase{"ReadOnlyFileWithCreate", 0777, 0644, true, false},
                                           RightsCase{"ReadOnlyFolder", 0755, 0666, false, false},
                                           RightsCase{"UnreadableFile", 0777, 0222, false, false},
                                           RightsCase{"CreateInReadOnlyFolder", 0755, 0, true, false},
                                           RightsCase{"CreateInWritableFolder", 0777, 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives 0 when the second write throws an error with the path and the system's reason, the old
// value is still there and no extra file is left. 10 and 11 mark a failed preparation, 1 a write
// that went through, and 2 to 5 the check that did not hold.
int writeFailsNamingTheFile(void* argument) {
    const std::string& root = *static_cast<std::string*>(argument);
    // The child makes the folder Own itself and so owns it, which is what allows it to change the
    // mode later.
    auto key = RegistryKey::open(root, "Own\\K", true);
    if (!key) return 10;
    key->writeString("v", "old");
    // The user's own folder, made read-only after the key was opened.
    if (chmod((root + "/Own").c_str(), 0555) != 0) return 11;
    try {
        key->writeString("v", "new");
    } catch (const RegistryError& error) {
        std::string message = error.what();
        if (message.find(key->filePath()) == std::string::npos) return 2;
        if (message.find("Permission denied") == std::string::npos) return 3;
        // Mode 0555 takes away writing but still allows the folder to be searched, so the old
        // value remains readable.
        if (key->readString("v").value != "old") return 4;
        // The empty braces stand for the end iterator, so this counts the entries of the folder.
        // One entry means K.reg alone, with no temporary file beside it.
        if (std::distance(std::filesystem::directory_iterator(root + "/Own"), {}) != 1) return 5;
        return 0;
    }
    return 1;
}

TEST_F(RegistryTest, FailedWriteNamesTheFileAndKeepsTheOldValue) {
    std::filesystem::create_directories(root);
    // Lets the unprivileged account make its own folder below a root that belongs to another
    // account.
    chmod(root.c_str(), 0777);
    EXPECT_EQ(runUnprivileged(writeFailsNamingTheFile, &root), 0);
}

// Gives 0 when the read throws an error that contains the file's path, 2 when the path is not in
// it and 1 when nothing is thrown.
int readFailsNamingTheFile(void* argument) {
    const std::string& root = *static_cast<std::string*>(argument);
    auto key = RegistryKey::open(root, "Own\\K", true);
    if (!key) return 10;
    key->writeString("v", "x");
    // Leaves the owner with write permission only. This has to come after open, which refuses a
    // key file that cannot be read.
    if (chmod(key->filePath().c_str(), 0200) != 0) return 11;
    try {
        key->readString("v");
    } catch (const RegistryError& error) {
        return std::string(error.what()).find(key->filePath()) == std::string::npos ? 2 : 0;
    }
    return 1;
}

// A key file that exists but may not be read is an error, unlike one that has been deleted, whose
// values just read as Missing. The caller can thus tell a lack of rights from a value that was not
// set.
TEST_F(RegistryTest, UnreadableKeyFileThrowsOnRead) {
    std::filesystem::create_directories(root);
    chmod(root.c_str(), 0777);
    EXPECT_EQ(runUnprivileged(readFailsNamingTheFile, &root), 0);
}

}  // namespace
