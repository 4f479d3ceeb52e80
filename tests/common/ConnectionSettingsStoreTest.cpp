/*
 * Checks how ConnectionSettingsStore fills, loads and saves database settings for its two
 * configurations. The fixture gives each test a program folder, which may hold a connection file,
 * and a folder that plays the registry root. When the connection file exists the store works with
 * it and leaves the registry alone; otherwise it works with the registry key, and a load creates
 * that key if there is none. Tests lay out these files by hand, load or save through a store, and
 * then compare its fields, the files on disk and the messages caught by the sink. The last tests
 * do so in a child with fewer rights.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ostream>

#include <filesystem>
#include <map>
#include <vector>

#include "common/ConnectionSettingsStore.h"
#include "common/PasswordScrambler.h"
#include "common/StoredPasswordText.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

using common::ConnectionSettingsStore;
using common::defaultPassword;
using common::StoreConfiguration;
using testing_support::TempDir;

namespace {

// The path as a new store holds it, with no separator at the end. A load adds one, so tests expect
// this text after creation and the text plus a backslash after load().
constexpr const char* kDataFolder = "C:\\Program Files\\Hourwise Rerodidi\\Data";
constexpr auto Rostermill = StoreConfiguration::Rostermill;
constexpr auto Clockferry = StoreConfiguration::Clockferry;

// Collects the messages that would be shown to a user, so a test can compare their exact text, or
// prove with an empty list that nothing was said.
class RecordingSink : public common::MessageSink {
public:
    void showError(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

// Written out here and not asked of the store, so that a changed file name in the store makes the
// tests fail. The same holds for the key paths below.
const char* fileNameOf(StoreConfiguration configuration) {
    return configuration == Rostermill ? "HourwiseRerodidi.con" : "Doorlog.con";
}

const char* keyPathOf(StoreConfiguration configuration) {
    return configuration == Rostermill ? "Software\\Pelkor\\Hourwise Rerodidi" : "Software\\Pelkor\\Crewlink";
}

class RegistryStore : public ::testing::Test {
protected:
    // Only the program folder is made. The registry root stays absent until the store or
    // writeKeyFile creates it, so a test can start with no key at all.
    void SetUp() override { std::filesystem::create_directories(folder); }

    // Every store made here reports to the same sink, so when a test uses several stores their
    // errors add up in one list.
    ConnectionSettingsStore store(StoreConfiguration configuration) {
        return ConnectionSettingsStore(configuration, folder, root, messages);
    }

    std::string connectionFile(StoreConfiguration configuration) const { return folder + fileNameOf(configuration); }
    void writeConnectionFile(StoreConfiguration configuration, const std::string& content) const {
        testing_support::writeFile(connectionFile(configuration), content);
    }

    // The file behind the key that keyPathOf names: the backslashes of the key path become folders
    // below the root, and the last part gets the ending .reg.
    std::string keyFile(StoreConfiguration configuration) const {
        return root + (configuration == Rostermill ? "/Software/Pelkor/Hourwise Rerodidi.reg"
                                                   : "/Software/Pelkor/Crewlink.reg");
    }
    // The key file written by hand, so that a value can be left out or given another type.
    void writeKeyFile(StoreConfiguration configuration, const std::vector<std::string>& lines) const {
        // Tests call this before any store has made a key, so the parent folders must be created
        // first.
        std::filesystem::create_directories(root + "/Software/Pelkor");
        std::string content;
        for (const auto& line : lines) content += line + "\n";
        testing_support::writeFile(keyFile(configuration), content);
    }
    platform::RegistryKey openKey(StoreConfiguration configuration) const {
        auto key = platform::RegistryKey::open(root, keyPathOf(configuration), false);
        // GoogleTest reports the exception as a failure of the running test, so callers can use
        // the key without checking it.
        if (!key) throw std::runtime_error("the key is missing");
        return *key;
    }

    // Must stay the first member: folder and root are built from its path, and members are
    // initialised in the order of declaration.
    TempDir dir;
    // Ends with a slash because file names are appended to it directly; root has none, since
    // keyFile adds its own.
    std::string folder = dir.path() + "program/";
    std::string root = dir.path() + "hklm";
    RecordingSink messages;
};

std::vector<std::string> sectionLines(const std::string& file) {
    return platform::IniFile(file).readSectionLines("Connection");
}

}  // namespace

// ---------------------------------------------------------------- creation values

TEST_F(RegistryStore, RostermillIsCreatedWithTheFullSetOfDefaults) {
    // No load here: these are the values the constructor sets, and the paths still lack the
    // separator that a load would add.
    auto s = store(Rostermill);
    EXPECT_EQ(s.databasePath, kDataFolder);
    EXPECT_EQ(s.databaseName, "HOURWISERERODIDI.GDB");
    EXPECT_EQ(s.databaseServer, "localhost");
    EXPECT_EQ(s.databaseDriver, "INTRBASE");
    EXPECT_EQ(s.userName, "SYSDBA");
    EXPECT_EQ(s.password, defaultPassword());
    EXPECT_EQ(static_cast<int>(s.protocol), 0);
    EXPECT_EQ(s.auditDatabasePath, kDataFolder);
    EXPECT_EQ(s.auditDatabaseName, "AUDIT.GDB");
    EXPECT_EQ(s.auditDatabaseServer, "localhost");
    EXPECT_EQ(s.auditDatabaseDriver, "INTRBASE");
    EXPECT_EQ(static_cast<int>(s.auditProtocol), 0);
    EXPECT_EQ(s.connectionFilePath(), folder + "HourwiseRerodidi.con");
}

TEST_F(RegistryStore, ClockferryIsCreatedWithServerAndDriverOnly) {
    auto s = store(Clockferry);
    EXPECT_EQ(s.databasePath, "");
    EXPECT_EQ(s.databaseName, "");
    EXPECT_EQ(s.databaseServer, "localhost");
    EXPECT_EQ(s.databaseDriver, "INTRBASE");
    // User and password start empty in this configuration. Loading from a file that lacks them
    // gives SYSDBA and the default password instead, so creation values and file defaults must not
    // be mixed up.
    EXPECT_EQ(s.userName, "");
    EXPECT_EQ(s.password, "");
    EXPECT_EQ(static_cast<int>(s.protocol), 0);
    EXPECT_EQ(s.connectionFilePath(), folder + "Doorlog.con");
    // The names are in the order of the protocol numbers: TcpIp is saved as 1 and NetBeui as 2 in
    // the tests below.
    EXPECT_STREQ(common::ProtocolNames[0], "Local");
    EXPECT_STREQ(common::ProtocolNames[1], "TCPIP");
    EXPECT_STREQ(common::ProtocolNames[2], "NetBeui");
}

// ---------------------------------------------------------------- connection file

TEST_F(RegistryStore, RostermillFileWithoutSectionGivesCreationValuesAndLeavesTheRegistryAlone) {
    // The key holds texts unlike any default, so a value taken from the registry by mistake would
    // show. Value names differ too: the key says "Database Name" where the file says
    // "DatabaseName".
    writeKeyFile(Rostermill, {R"("Database Name"="FROMREGISTRY.GDB")", R"("UserName"="REGUSER")"});
    // The same key name under another section must not be picked up.
    writeConnectionFile(Rostermill, "[Other]\r\nUserName=nobody\r\n");
    std::string keyBefore = testing_support::readFile(keyFile(Rostermill));

    auto s = store(Rostermill);
    s.load();
    EXPECT_EQ(s.databasePath, std::string(kDataFolder) + "\\");
    EXPECT_EQ(s.databaseName, "HOURWISERERODIDI.GDB");
    EXPECT_EQ(s.databaseServer, "localhost");
    EXPECT_EQ(s.databaseDriver, "INTRBASE");
    EXPECT_EQ(s.userName, "SYSDBA");
    EXPECT_EQ(s.password, defaultPassword());
    EXPECT_EQ(static_cast<int>(s.protocol), 0);
    EXPECT_EQ(s.auditDatabasePath, std::string(kDataFolder) + "\\");
    EXPECT_EQ(s.auditDatabaseName, "AUDIT.GDB");
    EXPECT_EQ(s.auditDatabaseServer, "localhost");
    EXPECT_EQ(s.auditDatabaseDriver, "INTRBASE");
    EXPECT_EQ(static_cast<int>(s.auditProtocol), 0);
    EXPECT_TRUE(messages.errors.empty());

    // Saving must follow the same choice as loading: the connection file exists, so the change
    // goes there and the key file stays the same byte for byte.
    s.userName = "CHANGED";
    s.save();
    EXPECT_EQ(testing_support::readFile(keyFile(Rostermill)), keyBefore);
}

TEST_F(RegistryStore, ClockferryFileWithoutSectionGivesItsFileDefaults) {
    // An empty file is enough: its existence alone decides that the file is used, not what it
    // holds.
    writeConnectionFile(Clockferry, "");
    auto s = store(Clockferry);
    s.load();
    // Here the missing path falls back to the program's folder, where the other configuration
    // falls back to its fixed data folder.
    EXPECT_EQ(s.databasePath, folder);
    EXPECT_EQ(s.databaseName, "");
    EXPECT_EQ(s.databaseServer, "localhost");
    EXPECT_EQ(s.databaseDriver, "INTRBASE");
    EXPECT_EQ(static_cast<int>(s.protocol), 0);
    EXPECT_EQ(s.userName, "SYSDBA");
    EXPECT_EQ(s.password, defaultPassword());
    EXPECT_FALSE(testing_support::fileExists(keyFile(Clockferry)));
    EXPECT_TRUE(messages.errors.empty());
}

struct FileTextCase {
    const char* name;
    StoreConfiguration configuration;
    const char* lines;  // the section's lines
    // A pointer to member lets one test body check a different text field for each row; the test
    // reads it with s.*row.field.
    std::string ConnectionSettingsStore::*field;
    std::string expected;
};
// Rows show by name in test listings.
void PrintTo(const FileTextCase& row, std::ostream* out) { *out << row.name; }

// Adds rows to the fixture without making the fixture itself parameterised, so plain TEST_F tests
// can go on using RegistryStore.
class ConnectionFileText : public RegistryStore, public ::testing::WithParamInterface<FileTextCase> {};

TEST_P(ConnectionFileText, LoadsAsTheFileSays) {
    const auto& row = GetParam();
    writeConnectionFile(row.configuration, std::string("[Connection]\r\n") + row.lines);
    auto s = store(row.configuration);
    s.load();
    EXPECT_EQ(s.*row.field, row.expected);
}

// The path rows pin down the separator rule. A path that already ends in one is left alone; a path
// with slashes and no backslash gets a slash; any other gets a backslash, so "/srv\data" becomes
// "/srv\data\", "data" becomes "data\" and an empty path becomes a lone backslash. The other rows
// show that an empty text in the file is kept as empty and not replaced by a default. In the
// password row the hex escape \x13 ends at the q, which is no hex digit.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConnectionFileText,
    ::testing::Values(
        FileTextCase{"EmptyPathIsOneBackslash", Rostermill, "Database Path=\r\n",
                     &ConnectionSettingsStore::databasePath, "\\"},
        FileTextCase{"ClockferryEmptyPathIsOneBackslash", Clockferry, "Database Path=\r\n",
                     &ConnectionSettingsStore::databasePath, "\\"},
        FileTextCase{"EmptyAuditPathIsOneBackslash", Rostermill, "Audit Database Path=\r\n",
                     &ConnectionSettingsStore::auditDatabasePath, "\\"},
        FileTextCase{"WindowsPathGetsBackslash", Rostermill, "Database Path=D:\\Data\r\n",
                     &ConnectionSettingsStore::databasePath, "D:\\Data\\"},
        FileTextCase{"WindowsPathKeepsItsBackslash", Clockferry, "Database Path=D:\\Data\\\r\n",
                     &ConnectionSettingsStore::databasePath, "D:\\Data\\"},
        FileTextCase{"PosixPathGetsSlash", Clockferry, "Database Path=/srv/hourwise\r\n",
                     &ConnectionSettingsStore::databasePath, "/srv/hourwise/"},
        FileTextCase{"PosixPathKeepsItsSlash", Rostermill, "Audit Database Path=/srv/audit/\r\n",
                     &ConnectionSettingsStore::auditDatabasePath, "/srv/audit/"},
        FileTextCase{"MixedPathGetsBackslash", Rostermill, "Database Path=/srv\\data\r\n",
                     &ConnectionSettingsStore::databasePath, "/srv\\data\\"},
        FileTextCase{"BareNameGetsBackslash", Rostermill, "Database Path=data\r\n",
                     &ConnectionSettingsStore::databasePath, "data\\"},
        FileTextCase{"KeyNamesIgnoreCase", Rostermill, "databasename=OTHER.GDB\r\n",
                     &ConnectionSettingsStore::databaseName, "OTHER.GDB"},
        FileTextCase{"EmptyNameStaysEmpty", Rostermill, "DatabaseName=\r\n", &ConnectionSettingsStore::databaseName,
                     ""},
        FileTextCase{"EmptyUserStaysEmpty", Clockferry, "UserName=\r\n", &ConnectionSettingsStore::userName, ""},
        FileTextCase{"EmptyPasswordStaysEmpty", Rostermill, "Password=\r\n", &ConnectionSettingsStore::password, ""},
        FileTextCase{"ClockferryReadsTheDriverFromItsFile", Clockferry, "DatabaseDriver=FIREBIRD\r\n",
                     &ConnectionSettingsStore::databaseDriver, "FIREBIRD"},
        FileTextCase{"AuditNamesAreTheirOwnKeys", Rostermill,
                     "DatabaseServer=main\r\nAudit DatabaseServer=audithost\r\n",
                     &ConnectionSettingsStore::auditDatabaseServer, "audithost"},
        FileTextCase{"PasswordWrittenBeforeReadsAsItIs", Rostermill, "Password=\x8a\xf1\x13q\r\n",
                     &ConnectionSettingsStore::password, "\x8a\xf1\x13q"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileProtocolCase {
    const char* name;
    const char* text;
    int expected;
};
void PrintTo(const FileProtocolCase& row, std::ostream* out) { *out << row.name; }

class ConnectionFileProtocol : public RegistryStore, public ::testing::WithParamInterface<FileProtocolCase> {};

// Both protocol keys get the same text, so the main and the audit setting are held to one rule.
TEST_P(ConnectionFileProtocol, KeepsTheLowEightBits) {
    writeConnectionFile(Rostermill, std::string("[Connection]\r\nProtocol=") + GetParam().text +
                                        "\r\nAudit Protocol=" + GetParam().text + "\r\n");
    auto s = store(Rostermill);
    s.load();
    // Compared as a number because the field can hold values that none of the named protocols has,
    // such as 255.
    EXPECT_EQ(static_cast<int>(s.protocol), GetParam().expected);
    EXPECT_EQ(static_cast<int>(s.auditProtocol), GetParam().expected);
}

// 258 is 0x102, whose low byte is 2, and the hexadecimal spelling must give the same. -1 has all
// its bits set, so 255 remains. A text that is not a number, "TCPIP" included, counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConnectionFileProtocol,
    ::testing::Values(FileProtocolCase{"Tcpip", "1", 1}, FileProtocolCase{"TwoHundredFiftyEight", "258", 2},
                      FileProtocolCase{"Hexadecimal", "0x102", 2}, FileProtocolCase{"MinusOne", "-1", 255},
                      FileProtocolCase{"NotANumber", "TCPIP", 0}, FileProtocolCase{"Empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryStore, RostermillSavesItsKeysInOrderToTheFile) {
    // The bare section header makes the store choose the file while leaving it no values to keep.
    writeConnectionFile(Rostermill, "[Connection]\r\n");
    auto s = store(Rostermill);
    s.protocol = common::Protocol::TcpIp;
    s.auditProtocol = common::Protocol::NetBeui;
    s.save();
    // Comparing whole vectors checks the order as well as the values. The paths have no separator
    // at the end because nothing was loaded before the save.
    EXPECT_EQ(sectionLines(connectionFile(Rostermill)),
              (std::vector<std::string>{
                  std::string("Database Path=") + kDataFolder, "DatabaseName=HOURWISERERODIDI.GDB",
                  "DatabaseServer=localhost", "DatabaseDriver=INTRBASE", "Protocol=1", "UserName=SYSDBA",
                  "Password=" + common::passwordForConnectionFile(defaultPassword()),
                  std::string("Audit Database Path=") + kDataFolder, "Audit DatabaseName=AUDIT.GDB",
                  "Audit DatabaseServer=localhost", "Audit DatabaseDriver=INTRBASE", "Audit Protocol=2"}));
    // With a connection file present, a save must not create the registry key either.
    EXPECT_FALSE(testing_support::fileExists(keyFile(Rostermill)));
}

TEST_F(RegistryStore, ClockferrySavesItsKeysInOrderAndKeepsExistingLinesInPlace) {
    // The file starts with one known key and a comment line, to show what a save does with lines
    // that are already there.
    writeConnectionFile(Clockferry, "[Connection]\r\nUserName=old\r\n; kept\r\n");
    auto s = store(Clockferry);
    s.load();
    s.userName = "CLOCK";
    s.password = common::scramblePassword("pw");
    s.save();
    // UserName keeps its place as the first line with its new value, and the keys the file did not
    // have follow in the usual saving order. The path is the program's folder, which the load put
    // in because the file named none.
    EXPECT_EQ(sectionLines(connectionFile(Clockferry)),
              (std::vector<std::string>{"UserName=CLOCK", "Database Path=" + folder,
                                        "DatabaseName=", "DatabaseServer=localhost", "DatabaseDriver=INTRBASE",
                                        "Protocol=0", "Password=" + common::scramblePassword("pw")}));
    // The section lines above come without the comment line, so the raw text of the file is
    // searched for it.
    EXPECT_NE(testing_support::readFile(connectionFile(Clockferry)).find("; kept"), std::string::npos);
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(RegistryStore, AKeyThatCannotBeCreatedWritesNothingSaysNothingAndTellsWhy) {
    // A folder with the key file's name stops every account, root included, which permission bits
    // would not do.
    std::filesystem::create_directories(keyFile(Clockferry));  // a folder where the key file belongs
    auto s = store(Clockferry);
    s.userName = "CLOCK";
    // This failure is told by the return value and keyFailure() alone, with no message box. A file
    // that can't be written is handled otherwise: that one does show a message.
    EXPECT_FALSE(s.save());
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_NE(s.keyFailure().find(keyFile(Clockferry)), std::string::npos) << s.keyFailure();

    // With the obstacle gone the same store must succeed on its next save and forget the earlier
    // failure.
    std::filesystem::remove(keyFile(Clockferry));
    EXPECT_TRUE(s.save());
    EXPECT_EQ(s.keyFailure(), "");
}

// The load turns "E:\HW" into "E:\HW\" and the save writes the field as it stands, so loading and
// saving changes the text in the file even when no one edited it.
TEST_F(RegistryStore, PathSavedAfterALoadEndsWithItsSeparator) {
    writeConnectionFile(Rostermill, "[Connection]\r\nDatabase Path=E:\\HW\r\n");
    auto s = store(Rostermill);
    s.load();
    s.save();
    EXPECT_EQ(platform::IniFile(connectionFile(Rostermill)).readString("Connection", "Database Path", ""), "E:\\HW\\");
}

// ---------------------------------------------------------------- passwords of any byte

namespace {
// Counts down so that NUL is the last of the 256 bytes, where text handling that stops at or trims
// a NUL would lose it.
std::string everyByte() {
    std::string text;
    for (int i = 255; i >= 0; --i) text.push_back(static_cast<char>(i));
    return text;
}
}  // namespace

// The password field holds the scrambled bytes, not the typed password, so rows can give any byte
// string directly, even one that no typed password was scrambled to.
struct PasswordCase {
    const char* name;
    std::string scrambled;
};
void PrintTo(const PasswordCase& row, std::ostream* out) { *out << row.name; }

class StoredPassword : public RegistryStore, public ::testing::WithParamInterface<PasswordCase> {};

// A second store does the loading, so the password has to survive the trip through the file and
// can't come from the first object's memory.
TEST_P(StoredPassword, ComesBackWholeFromTheFile) {
    writeConnectionFile(Clockferry, "[Connection]\r\n");
    auto s = store(Clockferry);
    s.password = GetParam().scrambled;
    s.save();
    ASSERT_TRUE(messages.errors.empty());
    auto again = store(Clockferry);
    again.load();
    EXPECT_EQ(again.password, GetParam().scrambled);
}

TEST_P(StoredPassword, ComesBackWholeFromTheRegistry) {
    // This test writes no connection file, so both stores work with the registry key.
    auto s = store(Rostermill);
    s.password = GetParam().scrambled;
    s.save();
    auto again = store(Rostermill);
    again.load();
    // An empty value in the registry reads as the default password.
    EXPECT_EQ(again.password, GetParam().scrambled.empty() ? defaultPassword() : GetParam().scrambled);
}

// The rows cover bytes that a line of text could lose or change: NUL, line breaks, blanks at
// either end, quotes and backslashes. LooksEscaped begins with the very prefix used for escaped
// passwords, so "~hex:4142" must come back as those nine characters and not as "AB". Empty is the
// one row where the file and the registry differ: the file gives back an empty password, the
// registry the default one.
INSTANTIATE_TEST_SUITE_P(
    Passwords, StoredPassword,
    ::testing::Values(PasswordCase{"FactoryPasswordHoldsANul", common::scramblePassword("masterkey")},
                      PasswordCase{"Ordinary", common::scramblePassword("door")},
                      PasswordCase{"KeyBytesScrambleToNul",
                                   common::scramblePassword(std::string(common::scrambleKey().begin(),
                                                                        common::scrambleKey().begin() + 5))},
                      PasswordCase{"LineBreaks", std::string("a\r\nb\rc\n")},
                      PasswordCase{"BlanksAtBothEnds", std::string(" \tpw\t ")},
                      PasswordCase{"QuotesAndBackslashes", std::string("\"\\x41\\\"")},
                      PasswordCase{"LooksEscaped", std::string("~hex:4142")}, PasswordCase{"EveryByte", everyByte()},
                      PasswordCase{"Empty", std::string()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryStore, OrdinaryPasswordIsStoredAsItIs) {
    writeConnectionFile(Clockferry, "[Connection]\r\n");
    auto s = store(Clockferry);
    // Bytes outside plain ASCII and control characters such as 0x12 don't by themselves call for
    // the escaped form; this text goes into the file unchanged.
    s.password = "\xE6\x12q";
    s.save();
    EXPECT_EQ(platform::IniFile(connectionFile(Clockferry)).readString("Connection", "Password", ""), "\xE6\x12q");
    // The length is given because a string built from the literal alone would end at the NUL. The
    // stored form is two hex digits for each byte: a is 61, NUL is 00 and b is 62, which makes
    // "~hex:610062".
    s.password = std::string("a\0b", 3);
    s.save();
    EXPECT_EQ(platform::IniFile(connectionFile(Clockferry)).readString("Connection", "Password", ""), "~hex:610062");
}

// ---------------------------------------------------------------- registry key

TEST_F(RegistryStore, RostermillWithNeitherFileNorKeyCreatesTheKeyWithCreationValues) {
    auto s = store(Rostermill);
    s.load();
    // The fields have their separator after the load, while the key read below holds the paths
    // without it: the key gets the creation values, not the loaded ones.
    EXPECT_EQ(s.databasePath, std::string(kDataFolder) + "\\");
    EXPECT_EQ(s.auditDatabasePath, std::string(kDataFolder) + "\\");
    EXPECT_EQ(s.userName, "SYSDBA");
    EXPECT_EQ(s.password, defaultPassword());

    auto key = openKey(Rostermill);
    EXPECT_EQ(key.readString("Database Path").value, kDataFolder);
    EXPECT_EQ(key.readString("Database Name").value, "HOURWISERERODIDI.GDB");
    EXPECT_EQ(key.readString("Database Server").value, "localhost");
    EXPECT_EQ(key.readString("Database Driver").value, "INTRBASE");
    EXPECT_EQ(key.readInteger("Protocol").value, 0u);
    // Zero is also the protocol used when nothing can be read, so ok() is checked to show that the
    // value is really stored.
    EXPECT_TRUE(key.readInteger("Protocol").ok());
    EXPECT_EQ(key.readString("UserName").value, "SYSDBA");
    // The stored text may be in escaped form, so it is turned back before it is compared with the
    // password.
    EXPECT_EQ(common::passwordFromStoredText(key.readString("Password").value), defaultPassword());
    EXPECT_EQ(key.readString("Audit Database Path").value, kDataFolder);
    EXPECT_EQ(key.readString("Audit Database Name").value, "AUDIT.GDB");
    EXPECT_EQ(key.readString("Audit Database Server").value, "localhost");
    EXPECT_EQ(key.readString("Audit Database Driver").value, "INTRBASE");
    EXPECT_TRUE(key.readInteger("Audit Protocol").ok());
    // Creating the key must not leave a connection file behind, since its existence would switch
    // later loads and saves away from the registry.
    EXPECT_FALSE(testing_support::fileExists(connectionFile(Rostermill)));
    EXPECT_TRUE(messages.errors.empty());
}

// The first load and the next one give different results with no save in between. The first writes
// the nearly empty creation values to the key and keeps them; the second finds the key, sees empty
// values in it and puts the fallbacks in their place.
TEST_F(RegistryStore, ClockferryFirstLoadCreatesAnEmptyKeyAndLaterLoadsFillInTheFallbacks) {
    auto first = store(Clockferry);
    first.load();
    // The empty creation path with the separator added, not the program's folder.
    EXPECT_EQ(first.databasePath, "\\");
    EXPECT_EQ(first.userName, "");
    EXPECT_EQ(first.password, "");

    auto key = openKey(Clockferry);
    // The status tells a value that is stored as empty from one that was never written; the text
    // alone would be empty either way.
    EXPECT_EQ(key.readString("Database Path").status, platform::RegistryReadStatus::Ok);
    EXPECT_EQ(key.readString("Database Path").value, "");
    EXPECT_EQ(key.readString("Database Name").value, "");
    EXPECT_EQ(key.readString("Database Server").value, "localhost");
    // This configuration writes neither the driver nor the audit values to its key.
    EXPECT_EQ(key.readString("Database Driver").status, platform::RegistryReadStatus::Missing);
    EXPECT_TRUE(key.readInteger("Protocol").ok());
    EXPECT_EQ(key.readString("UserName").value, "");
    EXPECT_EQ(key.readString("Password").value, "");
    EXPECT_EQ(key.readString("Audit Database Path").status, platform::RegistryReadStatus::Missing);

    auto later = store(Clockferry);
    later.load();
    EXPECT_EQ(later.databasePath, folder);
    EXPECT_EQ(later.databaseName, "");
    EXPECT_EQ(later.userName, "SYSDBA");
    EXPECT_EQ(later.password, defaultPassword());
    EXPECT_EQ(later.databaseDriver, "INTRBASE");
}

namespace {

// The three ways a stored value can be unusable: its line is left out, its text is empty, or a
// number stands where a text belongs. The store does not treat them all alike, so each is a case
// of its own.
enum class Damage { Missing, Empty, WrongType };

struct FallbackCase {
    const char* name;
    StoreConfiguration configuration;
    // The value to damage. "none" matches no value name, so such a row leaves the key whole and
    // checks that the stored text is used.
    const char* valueName;
    Damage damage;
    std::string ConnectionSettingsStore::*field;
    std::string expected;  // "<folder>" stands for the program's folder
};
void PrintTo(const FallbackCase& row, std::ostream* out) { *out << row.name; }

// Every value present with a text of its own, so that a fallback can be told apart.
std::map<std::string, std::string> fullKey(StoreConfiguration configuration) {
    // The texts are escaped twice, once for C++ and once for the key file. The path stands in the
    // file as "D:\\HW\\" and is read as D:\HW\, which already ends in its separator and so comes
    // through a load unchanged.
    std::map<std::string, std::string> values = {{"Database Path", "\"D:\\\\HW\\\\\""},
                                                 {"Database Name", "\"MAIN.GDB\""},
                                                 {"Database Server", "\"fbhost\""},
                                                 {"Database Driver", "\"FBDRIVER\""},
                                                 {"Protocol", "dword:00000001"},
                                                 {"UserName", "\"CLERK\""},
                                                 {"Password", "\"\\xe6q\""}};
    // Audit values belong to this configuration only; the other one neither reads nor writes them.
    if (configuration == Rostermill) {
        values.insert({{"Audit Database Path", "\"D:\\\\AUDIT\\\\\""},
                       {"Audit Database Name", "\"A2.GDB\""},
                       {"Audit Database Server", "\"audithost\""},
                       {"Audit Database Driver", "\"AUDITDRV\""},
                       {"Audit Protocol", "dword:00000002"}});
    }
    return values;
}

}  // namespace

class RegistryFallback : public RegistryStore, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(RegistryFallback, TakesTheFallbackOfItsKindAndReadsTheOthers) {
    const auto& row = GetParam();
    std::vector<std::string> lines;
    for (const auto& [name, value] : fullKey(row.configuration)) {
        // The damaged value is replaced or dropped while all others keep their full text. For
        // Damage::Missing neither branch below applies, so no line is written for it.
        if (name != row.valueName) {
            lines.push_back("\"" + name + "\"=" + value);
        } else if (row.damage == Damage::Empty) {
            lines.push_back("\"" + name + "\"=\"\"");
        } else if (row.damage == Damage::WrongType) {
            // A number under a name that is read as text: the value is there but has the wrong
            // type.
            lines.push_back("\"" + name + "\"=dword:00000007");
        }
    }
    writeKeyFile(row.configuration, lines);

    auto s = store(row.configuration);
    s.load();
    // The temp folder has a different path in each test and is known only here in the fixture, so
    // the rows carry a mark that is swapped for it now.
    std::string expected = row.expected == "<folder>" ? folder : row.expected;
    EXPECT_EQ(s.*row.field, expected);

    // The value beside it is read as usual.
    if (row.field != &ConnectionSettingsStore::databaseServer) {
        EXPECT_EQ(s.databaseServer, "fbhost");
    }
    if (row.field != &ConnectionSettingsStore::userName) {
        EXPECT_EQ(s.userName, "CLERK");
    }
    // No row damages the protocol, so the 1 from the full key must arrive every time.
    EXPECT_EQ(static_cast<int>(s.protocol), 1);
    EXPECT_TRUE(messages.errors.empty());
}

namespace {
// The data folder as it looks after a load, with its separator. Rows whose path falls back to the
// creation value expect this form.
const std::string kDataFolderLoaded = std::string(kDataFolder) + "\\";
const std::string kDefault = defaultPassword();
}  // namespace

// For most values the kind of damage makes no difference, but the Rostermill paths do tell them
// apart: missing or empty gives the fixed data folder, while a wrong type gives the program's
// folder. Clockferry paths give the program's folder in all three cases, and its database name
// falls back to an empty text. ClockferryNeverReadsTheDriver leaves "FBDRIVER" in the key and
// still expects "INTRBASE".
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryFallback,
    ::testing::Values(FallbackCase{"RostermillPathMissing", Rostermill, "Database Path", Damage::Missing,
                                   &ConnectionSettingsStore::databasePath, kDataFolderLoaded},
                      FallbackCase{"RostermillPathEmpty", Rostermill, "Database Path", Damage::Empty,
                                   &ConnectionSettingsStore::databasePath, kDataFolderLoaded},
                      FallbackCase{"RostermillPathUnreadable", Rostermill, "Database Path", Damage::WrongType,
                                   &ConnectionSettingsStore::databasePath, "<folder>"},
                      FallbackCase{"RostermillNameEmpty", Rostermill, "Database Name", Damage::Empty,
                                   &ConnectionSettingsStore::databaseName, "HOURWISERERODIDI.GDB"},
                      FallbackCase{"RostermillNameUnreadable", Rostermill, "Database Name", Damage::WrongType,
                                   &ConnectionSettingsStore::databaseName, "HOURWISERERODIDI.GDB"},
                      FallbackCase{"RostermillServerMissing", Rostermill, "Database Server", Damage::Missing,
                                   &ConnectionSettingsStore::databaseServer, "localhost"},
                      FallbackCase{"RostermillDriverUnreadable", Rostermill, "Database Driver", Damage::WrongType,
                                   &ConnectionSettingsStore::databaseDriver, "INTRBASE"},
                      FallbackCase{"RostermillUserEmpty", Rostermill, "UserName", Damage::Empty,
                                   &ConnectionSettingsStore::userName, "SYSDBA"},
                      FallbackCase{"RostermillPasswordMissing", Rostermill, "Password", Damage::Missing,
                                   &ConnectionSettingsStore::password, kDefault},
                      FallbackCase{"RostermillPasswordEmpty", Rostermill, "Password", Damage::Empty,
                                   &ConnectionSettingsStore::password, kDefault},
                      FallbackCase{"RostermillPasswordUnreadable", Rostermill, "Password", Damage::WrongType,
                                   &ConnectionSettingsStore::password, kDefault},
                      FallbackCase{"RostermillPasswordPresent", Rostermill, "none", Damage::Missing,
                                   &ConnectionSettingsStore::password, "\xe6q"},
                      FallbackCase{"RostermillAuditPathEmpty", Rostermill, "Audit Database Path", Damage::Empty,
                                   &ConnectionSettingsStore::auditDatabasePath, kDataFolderLoaded},
                      FallbackCase{"RostermillAuditPathUnreadable", Rostermill, "Audit Database Path",
                                   Damage::WrongType, &ConnectionSettingsStore::auditDatabasePath, "<folder>"},
                      FallbackCase{"RostermillAuditNameMissing", Rostermill, "Audit Database Name", Damage::Missing,
                                   &ConnectionSettingsStore::auditDatabaseName, "AUDIT.GDB"},
                      FallbackCase{"RostermillAuditServerUnreadable", Rostermill, "Audit Database Server",
                                   Damage::WrongType, &ConnectionSettingsStore::auditDatabaseServer, "localhost"},
                      FallbackCase{"RostermillAuditDriverEmpty", Rostermill, "Audit Database Driver", Damage::Empty,
                                   &ConnectionSettingsStore::auditDatabaseDriver, "INTRBASE"},
                      FallbackCase{"RostermillAllPresent", Rostermill, "none", Damage::Missing,
                                   &ConnectionSettingsStore::auditDatabasePath, "D:\\AUDIT\\"},
                      FallbackCase{"ClockferryPathMissing", Clockferry, "Database Path", Damage::Missing,
                                   &ConnectionSettingsStore::databasePath, "<folder>"},
                      FallbackCase{"ClockferryPathEmpty", Clockferry, "Database Path", Damage::Empty,
                                   &ConnectionSettingsStore::databasePath, "<folder>"},
                      FallbackCase{"ClockferryPathUnreadable", Clockferry, "Database Path", Damage::WrongType,
                                   &ConnectionSettingsStore::databasePath, "<folder>"},
                      FallbackCase{"ClockferryNameMissing", Clockferry, "Database Name", Damage::Missing,
                                   &ConnectionSettingsStore::databaseName, ""},
                      FallbackCase{"ClockferryNameUnreadable", Clockferry, "Database Name", Damage::WrongType,
                                   &ConnectionSettingsStore::databaseName, ""},
                      FallbackCase{"ClockferryServerEmpty", Clockferry, "Database Server", Damage::Empty,
                                   &ConnectionSettingsStore::databaseServer, "localhost"},
                      FallbackCase{"ClockferryUserMissing", Clockferry, "UserName", Damage::Missing,
                                   &ConnectionSettingsStore::userName, "SYSDBA"},
                      FallbackCase{"ClockferryUserUnreadable", Clockferry, "UserName", Damage::WrongType,
                                   &ConnectionSettingsStore::userName, "SYSDBA"},
                      FallbackCase{"ClockferryPasswordEmpty", Clockferry, "Password", Damage::Empty,
                                   &ConnectionSettingsStore::password, kDefault},
                      FallbackCase{"ClockferryPasswordUnreadable", Clockferry, "Password", Damage::WrongType,
                                   &ConnectionSettingsStore::password, kDefault},
                      FallbackCase{"ClockferryNeverReadsTheDriver", Clockferry, "none", Damage::Missing,
                                   &ConnectionSettingsStore::databaseDriver, "INTRBASE"},
                      FallbackCase{"ClockferryAllPresent", Clockferry, "none", Damage::Missing,
                                   &ConnectionSettingsStore::databasePath, "D:\\HW\\"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RegistryProtocolCase {
    const char* name;
    const char* value;  // the text after "Protocol"=, or nullptr for a missing value
    int expected;
};
void PrintTo(const RegistryProtocolCase& row, std::ostream* out) { *out << row.name; }

class RegistryProtocol : public RegistryStore, public ::testing::WithParamInterface<RegistryProtocolCase> {};

TEST_P(RegistryProtocol, KeepsTheLowEightBitsOfANumberAndFallsBackToZero) {
    // This line makes the key exist even when the protocol is left out. It is checked at the end
    // to show that an unusable protocol does not stop the other values from being read.
    std::vector<std::string> lines = {R"("UserName"="CLERK")"};
    // A null value writes neither protocol line, which is the case of a missing value.
    if (GetParam().value) {
        lines.push_back(std::string("\"Protocol\"=") + GetParam().value);
        lines.push_back(std::string("\"Audit Protocol\"=") + GetParam().value);
    }
    writeKeyFile(Rostermill, lines);
    auto s = store(Rostermill);
    s.load();
    EXPECT_EQ(static_cast<int>(s.protocol), GetParam().expected);
    EXPECT_EQ(static_cast<int>(s.auditProtocol), GetParam().expected);
    EXPECT_EQ(s.userName, "CLERK");
}

// 0x102 keeps its low byte 2, and 0xffffff00 has nothing in its low byte, so 0 is left. A "1"
// stored as text has the wrong type and gives 0, unlike the connection file, where every value is
// text and "1" means 1.
INSTANTIATE_TEST_SUITE_P(Values, RegistryProtocol,
                         ::testing::Values(RegistryProtocolCase{"Tcpip", "dword:00000001", 1},
                                           RegistryProtocolCase{"TwoHundredFiftyEight", "dword:00000102", 2},
                                           RegistryProtocolCase{"HighBitsOnly", "dword:ffffff00", 0},
                                           RegistryProtocolCase{"Missing", nullptr, 0},
                                           RegistryProtocolCase{"StoredAsText", "\"1\"", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryStore, ClockferryNeverWritesTheDriverValue) {
    // The key starts with a driver value that the store did not write, so that both ignoring it on
    // load and leaving it alone on save can be seen.
    writeKeyFile(Clockferry, {R"("Database Driver"="THEIRS")", R"("UserName"="CLERK")"});
    auto s = store(Clockferry);
    s.load();
    EXPECT_EQ(s.databaseDriver, "INTRBASE");
    s.databaseDriver = "MINE";
    s.userName = "NEWCLERK";
    s.save();
    auto key = openKey(Clockferry);
    // Neither the default nor "MINE" may reach the key, while the user name saved in the same call
    // does.
    EXPECT_EQ(key.readString("Database Driver").value, "THEIRS");
    EXPECT_EQ(key.readString("UserName").value, "NEWCLERK");
}

TEST_F(RegistryStore, SavedRegistryValuesLoadBack) {
    // Both configurations can share one root because they use different keys, so the second round
    // does not meet the values of the first.
    for (auto configuration : {Rostermill, Clockferry}) {
        // Adds the file name to any failure below, which tells the two rounds apart.
        SCOPED_TRACE(fileNameOf(configuration));
        auto s = store(configuration);
        // Already ends in its separator, so the load gives back exactly what was saved.
        s.databasePath = "/srv/hw/";
        s.databaseName = "HW.FDB";
        s.databaseServer = "db.example";
        s.databaseDriver = "INTRBASE";
        s.userName = "CLERK";
        s.password = common::scramblePassword("door");
        s.protocol = common::Protocol::TcpIp;
        // The audit fields are set in both rounds. Only one configuration stores them, and the
        // last branch checks that the other leaves them out of its key.
        s.auditDatabasePath = "/srv/audit/";
        s.auditDatabaseName = "A.FDB";
        s.auditDatabaseServer = "audit.example";
        s.auditDatabaseDriver = "AUDITDRV";
        s.auditProtocol = common::Protocol::NetBeui;
        s.save();

        auto key = openKey(configuration);
        EXPECT_EQ(key.readString("Database Name").value, "HW.FDB");
        EXPECT_EQ(key.readInteger("Protocol").value, 1u);
        // This password needs no escaping, so the key holds it as it is and it can be compared
        // directly.
        EXPECT_EQ(key.readString("Password").value, common::scramblePassword("door"));

        auto loaded = store(configuration);
        loaded.load();
        EXPECT_EQ(loaded.databasePath, "/srv/hw/");
        EXPECT_EQ(loaded.databaseName, "HW.FDB");
        EXPECT_EQ(loaded.databaseServer, "db.example");
        EXPECT_EQ(loaded.userName, "CLERK");
        EXPECT_EQ(loaded.password, common::scramblePassword("door"));
        EXPECT_EQ(static_cast<int>(loaded.protocol), 1);
        if (configuration == Rostermill) {
            EXPECT_EQ(loaded.auditDatabasePath, "/srv/audit/");
            EXPECT_EQ(loaded.auditDatabaseName, "A.FDB");
            EXPECT_EQ(loaded.auditDatabaseServer, "audit.example");
            EXPECT_EQ(loaded.auditDatabaseDriver, "AUDITDRV");
            EXPECT_EQ(static_cast<int>(loaded.auditProtocol), 2);
        } else {
            EXPECT_EQ(key.readString("Audit Database Path").status, platform::RegistryReadStatus::Missing);
        }
    }
}

// ---------------------------------------------------------------- another account

namespace {

// The child's function takes a single pointer, so the two paths it needs travel together in this
// struct.
struct ChildJob {
    std::string folder;
    std::string root;
};

// Runs in a child without root's rights; returns 0 when all went as expected, otherwise
// the number of the first check that failed.
int loadAsAnotherAccount(void* argument) {
    // The checks give numbers instead of using EXPECT, because the result comes back to the test
    // only as the status that runUnprivileged returns.
    auto* job = static_cast<ChildJob*>(argument);
    RecordingSink messages;
    ConnectionSettingsStore s(Rostermill, job->folder, job->root, messages);
    // A key that can't be opened is no failure for load(): it returns true, shows nothing and
    // leaves the creation values.
    if (!s.load()) return 1;
    if (!messages.errors.empty()) return 2;
    if (s.databasePath != std::string(kDataFolder) + "\\") return 3;
    if (s.auditDatabasePath != std::string(kDataFolder) + "\\") return 4;
    // The key really holds CLERK and OTHER.GDB, so finding the defaults here proves that nothing
    // was read from it.
    if (s.userName != "SYSDBA" || s.databaseName != "HOURWISERERODIDI.GDB" || s.password != defaultPassword()) return 5;
    return 0;
}

int loadUnreadableFile(void* argument) {
    auto* job = static_cast<ChildJob*>(argument);
    RecordingSink messages;
    ConnectionSettingsStore s(Rostermill, job->folder, job->root, messages);
    // Unlike the unopened key, an unreadable file does show a message, but load() returns true all
    // the same.
    if (!s.load()) return 1;
    if (messages.errors != std::vector<std::string>{"Could not read from " + job->folder + "HourwiseRerodidi.con"})
        return 2;
    // The file says CLERK and D:\HW; neither may show up, and the creation values must have got
    // their separator.
    if (s.databasePath != std::string(kDataFolder) + "\\" || s.userName != "SYSDBA") return 3;
    return 0;
}

int saveReadOnlyFile(void* argument) {
    auto* job = static_cast<ChildJob*>(argument);
    RecordingSink messages;
    ConnectionSettingsStore s(Clockferry, job->folder, job->root, messages);
    s.load();
    if (!messages.errors.empty()) return 1;
    // Shows that the child could read the file, so the failure that follows comes from writing
    // alone.
    if (s.userName != "OLD") return 2;
    s.userName = "NEW";
    s.password = common::scramblePassword("new");
    if (s.save()) return 3;
    const std::string file = job->folder + "Doorlog.con";
    // Exactly one message is expected, with the store's own line and the system's reason joined by
    // a single carriage return.
    if (messages.errors != std::vector<std::string>{"Could not update " + file + "\rCannot write file \"" + file +
                                                    "\": Permission denied"})
        return 4;
    return 0;
}

}  // namespace

TEST_F(RegistryStore, KeyThatCannotBeOpenedWithFullAccessBehavesAsMissing) {
    // The key is written by the test's own account, with texts that differ from the defaults so
    // that reading them would show.
    auto owner = store(Rostermill);
    owner.userName = "CLERK";
    owner.databaseName = "OTHER.GDB";
    owner.save();
    std::string before = testing_support::readFile(keyFile(Rostermill));

    ChildJob job{folder, root};
    EXPECT_EQ(testing_support::runUnprivileged(loadAsAnotherAccount, &job), 0);
    // A load that finds no key creates one with creation values, so this also checks that the
    // child did not overwrite the owner's key.
    EXPECT_EQ(testing_support::readFile(keyFile(Rostermill)), before);
}

TEST_F(RegistryStore, UnreadableConnectionFileShowsABoxAndKeepsCreationValues) {
    writeConnectionFile(Rostermill, "[Connection]\r\nUserName=CLERK\r\nDatabase Path=D:\\HW\r\n");
    ::chmod(connectionFile(Rostermill).c_str(), 0);
    // The load has to run in the child: root can read a file whatever its mode, so under that
    // account the mode of 0 set above would have no effect.
    ChildJob job{folder, root};
    EXPECT_EQ(testing_support::runUnprivileged(loadUnreadableFile, &job), 0);
    // A file that exists but can't be read still counts as the chosen place, so the store does not
    // turn to the registry and create a key.
    EXPECT_FALSE(testing_support::fileExists(keyFile(Rostermill)));
}

TEST_F(RegistryStore, ReadOnlyConnectionFileShowsABoxWhenSaved) {
    writeConnectionFile(Clockferry, "[Connection]\r\nUserName=OLD\r\n");
    ::chmod(folder.c_str(), 0777);
    ::chmod(connectionFile(Clockferry).c_str(), 0444);
    // The folder was opened to everyone and the file is still readable, so the load works and the
    // refusal to save comes from the file's own mode. This copy shows afterwards that the refused
    // save changed nothing.
    std::string before = testing_support::readFile(connectionFile(Clockferry));
    ChildJob job{folder, root};
    EXPECT_EQ(testing_support::runUnprivileged(saveReadOnlyFile, &job), 0);
    EXPECT_EQ(testing_support::readFile(connectionFile(Clockferry)), before);
    // A save that fails on the file must not end up in the registry instead.
    EXPECT_FALSE(testing_support::fileExists(keyFile(Clockferry)));
}
