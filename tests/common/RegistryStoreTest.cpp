/*
 * Checks how TRegistryStore loads and saves connection settings, which live either in a connection
 * file in the program folder or in a registry key kept as a file under a root directory. The
 * fixture gives a test its own temporary folder; the test prepares one source or neither, makes a
 * store, loads or saves, and then looks at the fields, the files and the recorded messages. When
 * the connection file exists it is used and the key is left alone; otherwise the key is used and
 * created if need be. Parameterized suites cover single values, and the access tests run their
 * store in an unprivileged child.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ostream>

#include <filesystem>
#include <map>
#include <vector>

#include "common/PasswordScrambler.h"
#include "common/StoredPasswordText.h"
#include "common/untRegistryStore.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

using common::DefaultPassword;
using common::StoreConfiguration;
using common::TRegistryStore;
using testing_support::TempDir;

namespace {

// Has no trailing backslash. A new store holds it in this form, while LoadSettings adds the
// separator, so tests compare with this text before a load and with this text plus a backslash
// after one.
constexpr const char* kDataFolder = "C:\\Program Files\\Hourwise Rerodidi\\Data";
constexpr auto Rostermill = StoreConfiguration::Rostermill;
constexpr auto Clockferry = StoreConfiguration::Clockferry;

// Collects messages in memory, so a test can check the exact text as well as the fact that nothing
// was shown.
class RecordingSink : public common::MessageSink {
public:
    void showError(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

// These names are written out apart from the store. If the store looked for another name, the
// prepared file would go unnoticed and the file tests would fail.
const char* fileNameOf(StoreConfiguration configuration) {
    return configuration == Rostermill ? "HourwiseRerodidi.con" : "Doorlog.con";
}

// Must name the same key as keyFile() does: this is the form with backslashes for
// RegistryKey::open, the other is the path of the file on disk.
const char* keyPathOf(StoreConfiguration configuration) {
    return configuration == Rostermill ? "Software\\Pelkor\\Hourwise Rerodidi" : "Software\\Pelkor\\Crewlink";
}

// GoogleTest builds a new fixture object for each test, so no file, key or message carries over
// from one test to the next. At the start neither a connection file nor a key exists.
class RegistryStore : public ::testing::Test {
protected:
    // The program folder has to exist before a connection file can be written into it. The
    // registry root is not made here, so the tests also cover a first start without one.
    void SetUp() override { std::filesystem::create_directories(folder); }

    // Stores made in one test share folder, root and sink. A second store therefore sees what the
    // first one saved, and messages of both add up in the same list.
    TRegistryStore store(StoreConfiguration configuration) {
        return TRegistryStore(configuration, folder, root, messages);
    }

    // A plain join is enough because folder ends with a slash.
    std::string connectionFile(StoreConfiguration configuration) const { return folder + fileNameOf(configuration); }
    void writeConnectionFile(StoreConfiguration configuration, const std::string& content) const {
        testing_support::writeFile(connectionFile(configuration), content);
    }

    // The key's path below the root with .reg added, which is where the tests expect the store's
    // writes to land.
    std::string keyFile(StoreConfiguration configuration) const {
        return root + (configuration == Rostermill ? "/Software/Pelkor/Hourwise Rerodidi.reg"
                                                   : "/Software/Pelkor/Crewlink.reg");
    }
    // The key file written by hand, so that a value can be left out or given another type.
    void writeKeyFile(StoreConfiguration configuration, const std::vector<std::string>& lines) const {
        // SetUp makes only the program folder, so the directories above the key file have to be
        // made here before the file can be written.
        std::filesystem::create_directories(root + "/Software/Pelkor");
        std::string content;
        // Each line is a complete "name"=value entry in the key file's own syntax, with quotes and
        // escapes already in place; nothing is added but the line end.
        for (const auto& line : lines) content += line + "\n";
        testing_support::writeFile(keyFile(configuration), content);
    }
    // Throws when there is no key, so the test fails at this point with a clear text instead of
    // reading through an empty result.
    platform::RegistryKey openKey(StoreConfiguration configuration) const {
        auto key = platform::RegistryKey::open(root, keyPathOf(configuration), false);
        if (!key) throw std::runtime_error("the key is missing");
        return *key;
    }

    // Must stay above folder and root: members are initialized in the order of declaration, and
    // both take their start from dir.path().
    TempDir dir;
    // The trailing slash matters. File names are appended directly, and Clockferry's fallback for
    // the database path is expected to equal this text exactly.
    std::string folder = dir.path() + "program/";
    std::string root = dir.path() + "hklm";
    RecordingSink messages;
};

// Returns the lines of the Connection section in file order, which lets a test check order as well
// as content. Comment lines are not among them.
std::vector<std::string> sectionLines(const std::string& file) {
    return platform::IniFile(file).readSectionLines("Connection");
}

}  // namespace

// ---------------------------------------------------------------- creation values

TEST_F(RegistryStore, RostermillIsCreatedWithTheFullSetOfDefaults) {
    // There is no LoadSettings here, so the values come from the constructor alone.
    auto s = store(Rostermill);
    EXPECT_EQ(s.DatabasePath, kDataFolder);
    EXPECT_EQ(s.DatabaseName, "HOURWISERERODIDI.GDB");
    EXPECT_EQ(s.DatabaseServer, "localhost");
    EXPECT_EQ(s.DatabaseDriver, "INTRBASE");
    EXPECT_EQ(s.UserName, "SYSDBA");
    EXPECT_EQ(s.Password, DefaultPassword());
    EXPECT_EQ(s.Protocol, 0);
    EXPECT_EQ(s.AuditDatabasePath, kDataFolder);
    EXPECT_EQ(s.AuditDatabaseName, "AUDIT.GDB");
    EXPECT_EQ(s.AuditDatabaseServer, "localhost");
    EXPECT_EQ(s.AuditDatabaseDriver, "INTRBASE");
    EXPECT_EQ(s.AuditProtocol, 0);
    EXPECT_EQ(s.connectionFilePath(), folder + "HourwiseRerodidi.con");
}

TEST_F(RegistryStore, ClockferryIsCreatedWithServerAndDriverOnly) {
    // User name and password start empty here, unlike Rostermill's. The fallbacks SYSDBA and
    // DefaultPassword() come in only when a load finds a source without usable values.
    auto s = store(Clockferry);
    EXPECT_EQ(s.DatabasePath, "");
    EXPECT_EQ(s.DatabaseName, "");
    EXPECT_EQ(s.DatabaseServer, "localhost");
    EXPECT_EQ(s.DatabaseDriver, "INTRBASE");
    EXPECT_EQ(s.UserName, "");
    EXPECT_EQ(s.Password, "");
    EXPECT_EQ(s.Protocol, 0);
    EXPECT_EQ(s.connectionFilePath(), folder + "Doorlog.con");
    // The Protocol number is the index into these names, so their order belongs to the stored
    // format: a stored 1 means TCPIP.
    EXPECT_STREQ(common::ProtocolNames[0], "Local");
    EXPECT_STREQ(common::ProtocolNames[1], "TCPIP");
    EXPECT_STREQ(common::ProtocolNames[2], "NetBeui");
}

// ---------------------------------------------------------------- connection file

TEST_F(RegistryStore, RostermillFileWithoutSectionGivesCreationValuesAndLeavesTheRegistryAlone) {
    // These values differ from the creation values, so a store that wrongly read the key would be
    // noticed.
    writeKeyFile(Rostermill, {R"("Database Name"="FROMREGISTRY.GDB")", R"("UserName"="REGUSER")"});
    // The file exists but has no Connection section. Its existence alone makes it the source, and
    // a UserName in another section must not be picked up.
    writeConnectionFile(Rostermill, "[Other]\r\nUserName=nobody\r\n");
    std::string keyBefore = testing_support::readFile(keyFile(Rostermill));

    auto s = store(Rostermill);
    s.LoadSettings();
    // The creation value has no trailing backslash; the load adds it even though the file supplied
    // no path.
    EXPECT_EQ(s.DatabasePath, std::string(kDataFolder) + "\\");
    EXPECT_EQ(s.DatabaseName, "HOURWISERERODIDI.GDB");
    EXPECT_EQ(s.DatabaseServer, "localhost");
    EXPECT_EQ(s.DatabaseDriver, "INTRBASE");
    EXPECT_EQ(s.UserName, "SYSDBA");
    EXPECT_EQ(s.Password, DefaultPassword());
    EXPECT_EQ(s.Protocol, 0);
    EXPECT_EQ(s.AuditDatabasePath, std::string(kDataFolder) + "\\");
    EXPECT_EQ(s.AuditDatabaseName, "AUDIT.GDB");
    EXPECT_EQ(s.AuditDatabaseServer, "localhost");
    EXPECT_EQ(s.AuditDatabaseDriver, "INTRBASE");
    EXPECT_EQ(s.AuditProtocol, 0);
    EXPECT_TRUE(messages.errors.empty());

    // The save has to go to the connection file as well. Comparing the whole key file with its
    // earlier content shows that no value was touched.
    s.UserName = "CHANGED";
    s.SaveSettings();
    EXPECT_EQ(testing_support::readFile(keyFile(Rostermill)), keyBefore);
}

TEST_F(RegistryStore, ClockferryFileWithoutSectionGivesItsFileDefaults) {
    // Even an empty file counts as present, so the key is neither read nor created.
    writeConnectionFile(Clockferry, "");
    auto s = store(Clockferry);
    s.LoadSettings();
    // The fallback is the program folder, not the empty creation value, which would have become a
    // single backslash.
    EXPECT_EQ(s.DatabasePath, folder);
    EXPECT_EQ(s.DatabaseName, "");
    EXPECT_EQ(s.DatabaseServer, "localhost");
    EXPECT_EQ(s.DatabaseDriver, "INTRBASE");
    EXPECT_EQ(s.Protocol, 0);
    // User name and password are empty in a new Clockferry store; a load from a file without them
    // puts the defaults in.
    EXPECT_EQ(s.UserName, "SYSDBA");
    EXPECT_EQ(s.Password, DefaultPassword());
    EXPECT_FALSE(testing_support::fileExists(keyFile(Clockferry)));
    EXPECT_TRUE(messages.errors.empty());
}

// One row of the connection file table. The pointer to member lets a single test body check
// whichever text field the row names; protocol numbers have a table of their own.
struct FileTextCase {
    // Becomes part of the test's name, so it must be unique in its suite and consist of letters
    // and digits.
    const char* name;
    StoreConfiguration configuration;
    const char* lines;  // the section's lines
    std::string TRegistryStore::*field;
    std::string expected;
};
// Rows show by name in test listings.
void PrintTo(const FileTextCase& row, std::ostream* out) { *out << row.name; }

// Uses WithParamInterface because RegistryStore already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class ConnectionFileText : public RegistryStore, public ::testing::WithParamInterface<FileTextCase> {};

TEST_P(ConnectionFileText, LoadsAsTheFileSays) {
    const auto& row = GetParam();
    // Only the section header is added here, so a row can hold several lines and has to bring its
    // own line ends.
    writeConnectionFile(row.configuration, std::string("[Connection]\r\n") + row.lines);
    auto s = store(row.configuration);
    s.LoadSettings();
    EXPECT_EQ(s.*row.field, row.expected);
}

// The rows fix the separator rule: a path that ends with one is kept, a path with slashes and no
// backslash gets a slash, and the rest get a backslash. So /srv/hourwise becomes /srv/hourwise/,
// while /srv\data, data and the empty path all get a backslash. A key that is present but empty
// keeps its empty text for name, user and password; in the registry an empty value would give the
// fallback instead.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConnectionFileText,
    ::testing::Values(
        FileTextCase{"EmptyPathIsOneBackslash", Rostermill, "Database Path=\r\n", &TRegistryStore::DatabasePath, "\\"},
        FileTextCase{"ClockferryEmptyPathIsOneBackslash", Clockferry, "Database Path=\r\n",
                     &TRegistryStore::DatabasePath, "\\"},
        FileTextCase{"EmptyAuditPathIsOneBackslash", Rostermill, "Audit Database Path=\r\n",
                     &TRegistryStore::AuditDatabasePath, "\\"},
        FileTextCase{"WindowsPathGetsBackslash", Rostermill, "Database Path=D:\\Data\r\n",
                     &TRegistryStore::DatabasePath, "D:\\Data\\"},
        FileTextCase{"WindowsPathKeepsItsBackslash", Clockferry, "Database Path=D:\\Data\\\r\n",
                     &TRegistryStore::DatabasePath, "D:\\Data\\"},
        FileTextCase{"PosixPathGetsSlash", Clockferry, "Database Path=/srv/hourwise\r\n", &TRegistryStore::DatabasePath,
                     "/srv/hourwise/"},
        FileTextCase{"PosixPathKeepsItsSlash", Rostermill, "Audit Database Path=/srv/audit/\r\n",
                     &TRegistryStore::AuditDatabasePath, "/srv/audit/"},
        FileTextCase{"MixedPathGetsBackslash", Rostermill, "Database Path=/srv\\data\r\n",
                     &TRegistryStore::DatabasePath, "/srv\\data\\"},
        FileTextCase{"BareNameGetsBackslash", Rostermill, "Database Path=data\r\n", &TRegistryStore::DatabasePath,
                     "data\\"},
        FileTextCase{"KeyNamesIgnoreCase", Rostermill, "databasename=OTHER.GDB\r\n", &TRegistryStore::DatabaseName,
                     "OTHER.GDB"},
        FileTextCase{"EmptyNameStaysEmpty", Rostermill, "DatabaseName=\r\n", &TRegistryStore::DatabaseName, ""},
        FileTextCase{"EmptyUserStaysEmpty", Clockferry, "UserName=\r\n", &TRegistryStore::UserName, ""},
        FileTextCase{"EmptyPasswordStaysEmpty", Rostermill, "Password=\r\n", &TRegistryStore::Password, ""},
        FileTextCase{"ClockferryReadsTheDriverFromItsFile", Clockferry, "DatabaseDriver=FIREBIRD\r\n",
                     &TRegistryStore::DatabaseDriver, "FIREBIRD"},
        FileTextCase{"AuditNamesAreTheirOwnKeys", Rostermill,
                     "DatabaseServer=main\r\nAudit DatabaseServer=audithost\r\n", &TRegistryStore::AuditDatabaseServer,
                     "audithost"},
        FileTextCase{"PasswordWrittenBeforeReadsAsItIs", Rostermill, "Password=\x8a\xf1\x13q\r\n",
                     &TRegistryStore::Password, "\x8a\xf1\x13q"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of protocol text as it stands after the equals sign, with the number that both protocol
// fields should hold after loading.
struct FileProtocolCase {
    const char* name;
    const char* text;
    int expected;
};
// GoogleTest finds this overload through the namespace of its argument, so it must stay in the
// same namespace as the struct. Without it the listing would show the row's raw bytes.
void PrintTo(const FileProtocolCase& row, std::ostream* out) { *out << row.name; }

class ConnectionFileProtocol : public RegistryStore, public ::testing::WithParamInterface<FileProtocolCase> {};

TEST_P(ConnectionFileProtocol, KeepsTheLowEightBits) {
    // The same text goes into the main and the audit key, so one row checks both fields.
    writeConnectionFile(Rostermill, std::string("[Connection]\r\nProtocol=") + GetParam().text +
                                        "\r\nAudit Protocol=" + GetParam().text + "\r\n");
    auto s = store(Rostermill);
    s.LoadSettings();
    EXPECT_EQ(s.Protocol, GetParam().expected);
    EXPECT_EQ(s.AuditProtocol, GetParam().expected);
}

// 258 is 256 + 2, so its low eight bits are 2; 0x102 is the same number in hexadecimal. -1 has all
// bits set, which leaves 255. Text that is no number, and empty text, give 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConnectionFileProtocol,
    ::testing::Values(FileProtocolCase{"Tcpip", "1", 1}, FileProtocolCase{"TwoHundredFiftyEight", "258", 2},
                      FileProtocolCase{"Hexadecimal", "0x102", 2}, FileProtocolCase{"MinusOne", "-1", 255},
                      FileProtocolCase{"NotANumber", "TCPIP", 0}, FileProtocolCase{"Empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryStore, RostermillSavesItsKeysInOrderToTheFile) {
    // The bare section is enough to make the file the target of the save, so no key may appear
    // afterwards.
    writeConnectionFile(Rostermill, "[Connection]\r\n");
    auto s = store(Rostermill);
    s.Protocol = 1;
    s.AuditProtocol = 2;
    s.SaveSettings();
    // Nothing was loaded before the save, so both paths are written without a trailing backslash.
    // The password is compared in its file form, which can differ from the raw bytes when they
    // cannot stand plainly in a line.
    EXPECT_EQ(sectionLines(connectionFile(Rostermill)),
              (std::vector<std::string>{
                  std::string("Database Path=") + kDataFolder, "DatabaseName=HOURWISERERODIDI.GDB",
                  "DatabaseServer=localhost", "DatabaseDriver=INTRBASE", "Protocol=1", "UserName=SYSDBA",
                  "Password=" + common::passwordForConnectionFile(DefaultPassword()),
                  std::string("Audit Database Path=") + kDataFolder, "Audit DatabaseName=AUDIT.GDB",
                  "Audit DatabaseServer=localhost", "Audit DatabaseDriver=INTRBASE", "Audit Protocol=2"}));
    EXPECT_FALSE(testing_support::fileExists(keyFile(Rostermill)));
}

TEST_F(RegistryStore, ClockferrySavesItsKeysInOrderAndKeepsExistingLinesInPlace) {
    // An existing UserName line and a comment show that saving edits the section in place rather
    // than writing it anew.
    writeConnectionFile(Clockferry, "[Connection]\r\nUserName=old\r\n; kept\r\n");
    auto s = store(Clockferry);
    // The load fills the fields the file lacks, which is why the saved path below is the program
    // folder and not empty.
    s.LoadSettings();
    s.UserName = "CLOCK";
    s.Password = common::ScramblePassword("pw");
    s.SaveSettings();
    // UserName comes first because its line was already there and only its value changed. The
    // missing keys follow in the order in which they are saved.
    EXPECT_EQ(sectionLines(connectionFile(Clockferry)),
              (std::vector<std::string>{"UserName=CLOCK", "Database Path=" + folder,
                                        "DatabaseName=", "DatabaseServer=localhost", "DatabaseDriver=INTRBASE",
                                        "Protocol=0", "Password=" + common::ScramblePassword("pw")}));
    // The comment does not show up in sectionLines(), so it is looked for in the raw text.
    EXPECT_NE(testing_support::readFile(connectionFile(Clockferry)).find("; kept"), std::string::npos);
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(RegistryStore, AKeyThatCannotBeCreatedWritesNothingSaysNothingAndTellsWhy) {
    // A directory in this place makes the write fail even for root, whom file permissions would
    // not stop.
    std::filesystem::create_directories(keyFile(Clockferry));  // a folder where the key file belongs
    auto s = store(Clockferry);
    s.UserName = "CLOCK";
    // With no connection file the save goes to the key. Its failure is told by the false result
    // and by keyFailure(), which names the key file; the message sink stays empty.
    EXPECT_FALSE(s.SaveSettings());
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_NE(s.keyFailure().find(keyFile(Clockferry)), std::string::npos) << s.keyFailure();

    // Removes the directory only if it is empty and throws otherwise, so this also shows that the
    // failed save left nothing inside.
    std::filesystem::remove(keyFile(Clockferry));
    // The same store can save once the obstacle is gone, and success clears the earlier failure
    // text.
    EXPECT_TRUE(s.SaveSettings());
    EXPECT_EQ(s.keyFailure(), "");
}

TEST_F(RegistryStore, PathSavedAfterALoadEndsWithItsSeparator) {
    writeConnectionFile(Rostermill, "[Connection]\r\nDatabase Path=E:\\HW\r\n");
    auto s = store(Rostermill);
    s.LoadSettings();
    s.SaveSettings();
    EXPECT_EQ(platform::IniFile(connectionFile(Rostermill)).readString("Connection", "Database Path", ""), "E:\\HW\\");
}

// ---------------------------------------------------------------- passwords of any byte

namespace {
// Builds a string of all 256 byte values from 255 down to 0, so the NUL comes last, where handling
// it as a C string would drop it. The counter is an int because an unsigned char would never fall
// below 0 and the loop would not end.
std::string everyByte() {
    std::string text;
    for (int i = 255; i >= 0; --i) text.push_back(static_cast<char>(i));
    return text;
}
}  // namespace

// The password is a std::string, not a C string, because it may contain NUL bytes.
struct PasswordCase {
    const char* name;
    std::string scrambled;
};
void PrintTo(const PasswordCase& row, std::ostream* out) { *out << row.name; }

class StoredPassword : public RegistryStore, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(StoredPassword, ComesBackWholeFromTheFile) {
    // Makes the connection file the store's source; without it the save would go to the key.
    writeConnectionFile(Clockferry, "[Connection]\r\n");
    auto s = store(Clockferry);
    s.Password = GetParam().scrambled;
    s.SaveSettings();
    ASSERT_TRUE(messages.errors.empty());
    // A fresh store starts with an empty password, so what it holds after loading can only have
    // come from the file.
    auto again = store(Clockferry);
    again.LoadSettings();
    EXPECT_EQ(again.Password, GetParam().scrambled);
}

// No connection file is written, so the first store creates the key and the second one reads it.
TEST_P(StoredPassword, ComesBackWholeFromTheRegistry) {
    auto s = store(Rostermill);
    s.Password = GetParam().scrambled;
    s.SaveSettings();
    auto again = store(Rostermill);
    again.LoadSettings();
    // An empty value in the registry reads as the default password.
    EXPECT_EQ(again.Password, GetParam().scrambled.empty() ? DefaultPassword() : GetParam().scrambled);
}

// The rows hold what a line of text could lose or change: NULs, line breaks, blanks at the ends,
// quotes and backslashes. LooksEscaped begins with the mark of the hexadecimal form and has to
// return as the same nine characters, not as the two bytes 41 and 42.
INSTANTIATE_TEST_SUITE_P(
    Passwords, StoredPassword,
    ::testing::Values(PasswordCase{"FactoryPasswordHoldsANul", common::ScramblePassword("masterkey")},
                      PasswordCase{"Ordinary", common::ScramblePassword("door")},
                      PasswordCase{"KeyBytesScrambleToNul",
                                   common::ScramblePassword(std::string(common::ScrambleKey().begin(),
                                                                        common::ScrambleKey().begin() + 5))},
                      PasswordCase{"LineBreaks", std::string("a\r\nb\rc\n")},
                      PasswordCase{"BlanksAtBothEnds", std::string(" \tpw\t ")},
                      PasswordCase{"QuotesAndBackslashes", std::string("\"\\x41\\\"")},
                      PasswordCase{"LooksEscaped", std::string("~hex:4142")}, PasswordCase{"EveryByte", everyByte()},
                      PasswordCase{"Empty", std::string()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryStore, OrdinaryPasswordIsStoredAsItIs) {
    writeConnectionFile(Clockferry, "[Connection]\r\n");
    auto s = store(Clockferry);
    // A high byte and a control byte do not call for the hexadecimal form; this password is stored
    // byte for byte. The escape \x12 ends at q because q is no hexadecimal digit.
    s.Password = "\xE6\x12q";
    s.SaveSettings();
    EXPECT_EQ(platform::IniFile(connectionFile(Clockferry)).readString("Connection", "Password", ""), "\xE6\x12q");
    // The length has to be given, as the constructor would otherwise stop at the NUL. The bytes
    // are 61, 00 and 62 in hexadecimal, hence ~hex:610062 in the file.
    s.Password = std::string("a\0b", 3);
    s.SaveSettings();
    EXPECT_EQ(platform::IniFile(connectionFile(Clockferry)).readString("Connection", "Password", ""), "~hex:610062");
}

// ---------------------------------------------------------------- registry key

TEST_F(RegistryStore, RostermillWithNeitherFileNorKeyCreatesTheKeyWithCreationValues) {
    auto s = store(Rostermill);
    // With neither source present, the load itself creates the key. The key gets the creation
    // values without the trailing backslash, while the fields have it added.
    s.LoadSettings();
    EXPECT_EQ(s.DatabasePath, std::string(kDataFolder) + "\\");
    EXPECT_EQ(s.AuditDatabasePath, std::string(kDataFolder) + "\\");
    EXPECT_EQ(s.UserName, "SYSDBA");
    EXPECT_EQ(s.Password, DefaultPassword());

    auto key = openKey(Rostermill);
    EXPECT_EQ(key.readString("Database Path").value, kDataFolder);
    EXPECT_EQ(key.readString("Database Name").value, "HOURWISERERODIDI.GDB");
    EXPECT_EQ(key.readString("Database Server").value, "localhost");
    EXPECT_EQ(key.readString("Database Driver").value, "INTRBASE");
    EXPECT_EQ(key.readInteger("Protocol").value, 0u);
    // Checked beside the value, so the zero is known to come from a stored number.
    EXPECT_TRUE(key.readInteger("Protocol").ok());
    EXPECT_EQ(key.readString("UserName").value, "SYSDBA");
    // The key may hold the password in an escaped text form, so it is decoded before the
    // comparison.
    EXPECT_EQ(common::passwordFromStoredText(key.readString("Password").value), DefaultPassword());
    EXPECT_EQ(key.readString("Audit Database Path").value, kDataFolder);
    EXPECT_EQ(key.readString("Audit Database Name").value, "AUDIT.GDB");
    EXPECT_EQ(key.readString("Audit Database Server").value, "localhost");
    EXPECT_EQ(key.readString("Audit Database Driver").value, "INTRBASE");
    EXPECT_TRUE(key.readInteger("Audit Protocol").ok());
    // Loading from the key must not create a connection file, since its mere presence would turn
    // later loads away from the key.
    EXPECT_FALSE(testing_support::fileExists(connectionFile(Rostermill)));
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(RegistryStore, ClockferryFirstLoadCreatesAnEmptyKeyAndLaterLoadsFillInTheFallbacks) {
    // The first load finds no key, keeps the creation values and writes them to a new key. The
    // empty path therefore becomes a single backslash, and user and password stay empty.
    auto first = store(Clockferry);
    first.LoadSettings();
    EXPECT_EQ(first.DatabasePath, "\\");
    EXPECT_EQ(first.UserName, "");
    EXPECT_EQ(first.Password, "");

    auto key = openKey(Clockferry);
    // The status tells a stored empty text from a value that is not there; Clockferry writes the
    // first for the path and leaves the driver and audit values out.
    EXPECT_EQ(key.readString("Database Path").status, platform::RegistryReadStatus::Ok);
    EXPECT_EQ(key.readString("Database Path").value, "");
    EXPECT_EQ(key.readString("Database Name").value, "");
    EXPECT_EQ(key.readString("Database Server").value, "localhost");
    EXPECT_EQ(key.readString("Database Driver").status, platform::RegistryReadStatus::Missing);
    EXPECT_TRUE(key.readInteger("Protocol").ok());
    EXPECT_EQ(key.readString("UserName").value, "");
    EXPECT_EQ(key.readString("Password").value, "");
    EXPECT_EQ(key.readString("Audit Database Path").status, platform::RegistryReadStatus::Missing);

    // The key now exists, and its empty texts count as having no value. The second load thus gives
    // the program folder, SYSDBA and the default password where the first gave empty settings.
    auto later = store(Clockferry);
    later.LoadSettings();
    EXPECT_EQ(later.DatabasePath, folder);
    EXPECT_EQ(later.DatabaseName, "");
    EXPECT_EQ(later.UserName, "SYSDBA");
    EXPECT_EQ(later.Password, DefaultPassword());
    EXPECT_EQ(later.DatabaseDriver, "INTRBASE");
}

namespace {

// The ways a value can fail to give a text: its line is left out, its text is empty, or it is
// stored as a number.
enum class Damage { Missing, Empty, WrongType };

struct FallbackCase {
    const char* name;
    StoreConfiguration configuration;
    // The value to damage. A name that is not in the key, such as "none" in the table, leaves the
    // key whole.
    const char* valueName;
    Damage damage;
    std::string TRegistryStore::*field;
    std::string expected;  // "<folder>" stands for the program's folder
};
void PrintTo(const FallbackCase& row, std::ostream* out) { *out << row.name; }

// Every value present with a text of its own, so that a fallback can be told apart.
std::map<std::string, std::string> fullKey(StoreConfiguration configuration) {
    std::map<std::string, std::string> values = {{"Database Path", "\"D:\\\\HW\\\\\""},
                                                 {"Database Name", "\"MAIN.GDB\""},
                                                 {"Database Server", "\"fbhost\""},
                                                 {"Database Driver", "\"FBDRIVER\""},
                                                 {"Protocol", "dword:00000001"},
                                                 {"UserName", "\"CLERK\""},
                                                 {"Password", "\"\\xe6q\""}};
    // Clockferry has no audit values in its key, so they are added for Rostermill only.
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
    // Rebuilds the whole key except for the one value under test. For Damage::Missing no branch
    // applies, so its line is simply not written.
    for (const auto& [name, value] : fullKey(row.configuration)) {
        if (name != row.valueName) {
            lines.push_back("\"" + name + "\"=" + value);
        } else if (row.damage == Damage::Empty) {
            lines.push_back("\"" + name + "\"=\"\"");
        } else if (row.damage == Damage::WrongType) {
            // A number where the store expects text; the seven itself plays no part in the result.
            lines.push_back("\"" + name + "\"=dword:00000007");
        }
    }
    writeKeyFile(row.configuration, lines);

    auto s = store(row.configuration);
    s.LoadSettings();
    // The program folder differs from test to test and is not known when the table is built, so
    // the rows carry a marker that is replaced here.
    std::string expected = row.expected == "<folder>" ? folder : row.expected;
    EXPECT_EQ(s.*row.field, expected);

    // The value beside it is read as usual.
    if (row.field != &TRegistryStore::DatabaseServer) {
        EXPECT_EQ(s.DatabaseServer, "fbhost");
    }
    if (row.field != &TRegistryStore::UserName) {
        EXPECT_EQ(s.UserName, "CLERK");
    }
    // No row damages Protocol, so it can be checked for all of them.
    EXPECT_EQ(s.Protocol, 1);
    EXPECT_TRUE(messages.errors.empty());
}

namespace {
// The data folder as a load returns it, with the separator added to the fallback.
const std::string kDataFolderLoaded = std::string(kDataFolder) + "\\";
const std::string kDefault = DefaultPassword();
}  // namespace

// The damage matters for Rostermill's paths: missing or empty gives the data folder, while a value
// of the wrong type gives the program folder. Clockferry's path falls back to the program folder
// in all three cases, and its missing or unreadable name to an empty text.
// ClockferryNeverReadsTheDriver has FBDRIVER in its key and still expects INTRBASE.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryFallback,
    ::testing::Values(FallbackCase{"RostermillPathMissing", Rostermill, "Database Path", Damage::Missing,
                                   &TRegistryStore::DatabasePath, kDataFolderLoaded},
                      FallbackCase{"RostermillPathEmpty", Rostermill, "Database Path", Damage::Empty,
                                   &TRegistryStore::DatabasePath, kDataFolderLoaded},
                      FallbackCase{"RostermillPathUnreadable", Rostermill, "Database Path", Damage::WrongType,
                                   &TRegistryStore::DatabasePath, "<folder>"},
                      FallbackCase{"RostermillNameEmpty", Rostermill, "Database Name", Damage::Empty,
                                   &TRegistryStore::DatabaseName, "HOURWISERERODIDI.GDB"},
                      FallbackCase{"RostermillNameUnreadable", Rostermill, "Database Name", Damage::WrongType,
                                   &TRegistryStore::DatabaseName, "HOURWISERERODIDI.GDB"},
                      FallbackCase{"RostermillServerMissing", Rostermill, "Database Server", Damage::Missing,
                                   &TRegistryStore::DatabaseServer, "localhost"},
                      FallbackCase{"RostermillDriverUnreadable", Rostermill, "Database Driver", Damage::WrongType,
                                   &TRegistryStore::DatabaseDriver, "INTRBASE"},
                      FallbackCase{"RostermillUserEmpty", Rostermill, "UserName", Damage::Empty,
                                   &TRegistryStore::UserName, "SYSDBA"},
                      FallbackCase{"RostermillPasswordMissing", Rostermill, "Password", Damage::Missing,
                                   &TRegistryStore::Password, kDefault},
                      FallbackCase{"RostermillPasswordEmpty", Rostermill, "Password", Damage::Empty,
                                   &TRegistryStore::Password, kDefault},
                      FallbackCase{"RostermillPasswordUnreadable", Rostermill, "Password", Damage::WrongType,
                                   &TRegistryStore::Password, kDefault},
                      FallbackCase{"RostermillPasswordPresent", Rostermill, "none", Damage::Missing,
                                   &TRegistryStore::Password, "\xe6q"},
                      FallbackCase{"RostermillAuditPathEmpty", Rostermill, "Audit Database Path", Damage::Empty,
                                   &TRegistryStore::AuditDatabasePath, kDataFolderLoaded},
                      FallbackCase{"RostermillAuditPathUnreadable", Rostermill, "Audit Database Path",
                                   Damage::WrongType, &TRegistryStore::AuditDatabasePath, "<folder>"},
                      FallbackCase{"RostermillAuditNameMissing", Rostermill, "Audit Database Name", Damage::Missing,
                                   &TRegistryStore::AuditDatabaseName, "AUDIT.GDB"},
                      FallbackCase{"RostermillAuditServerUnreadable", Rostermill, "Audit Database Server",
                                   Damage::WrongType, &TRegistryStore::AuditDatabaseServer, "localhost"},
                      FallbackCase{"RostermillAuditDriverEmpty", Rostermill, "Audit Database Driver", Damage::Empty,
                                   &TRegistryStore::AuditDatabaseDriver, "INTRBASE"},
                      FallbackCase{"RostermillAllPresent", Rostermill, "none", Damage::Missing,
                                   &TRegistryStore::AuditDatabasePath, "D:\\AUDIT\\"},
                      FallbackCase{"ClockferryPathMissing", Clockferry, "Database Path", Damage::Missing,
                                   &TRegistryStore::DatabasePath, "<folder>"},
                      FallbackCase{"ClockferryPathEmpty", Clockferry, "Database Path", Damage::Empty,
                                   &TRegistryStore::DatabasePath, "<folder>"},
                      FallbackCase{"ClockferryPathUnreadable", Clockferry, "Database Path", Damage::WrongType,
                                   &TRegistryStore::DatabasePath, "<folder>"},
                      FallbackCase{"ClockferryNameMissing", Clockferry, "Database Name", Damage::Missing,
                                   &TRegistryStore::DatabaseName, ""},
                      FallbackCase{"ClockferryNameUnreadable", Clockferry, "Database Name", Damage::WrongType,
                                   &TRegistryStore::DatabaseName, ""},
                      FallbackCase{"ClockferryServerEmpty", Clockferry, "Database Server", Damage::Empty,
                                   &TRegistryStore::DatabaseServer, "localhost"},
                      FallbackCase{"ClockferryUserMissing", Clockferry, "UserName", Damage::Missing,
                                   &TRegistryStore::UserName, "SYSDBA"},
                      FallbackCase{"ClockferryUserUnreadable", Clockferry, "UserName", Damage::WrongType,
                                   &TRegistryStore::UserName, "SYSDBA"},
                      FallbackCase{"ClockferryPasswordEmpty", Clockferry, "Password", Damage::Empty,
                                   &TRegistryStore::Password, kDefault},
                      FallbackCase{"ClockferryPasswordUnreadable", Clockferry, "Password", Damage::WrongType,
                                   &TRegistryStore::Password, kDefault},
                      FallbackCase{"ClockferryNeverReadsTheDriver", Clockferry, "none", Damage::Missing,
                                   &TRegistryStore::DatabaseDriver, "INTRBASE"},
                      FallbackCase{"ClockferryAllPresent", Clockferry, "none", Damage::Missing,
                                   &TRegistryStore::DatabasePath, "D:\\HW\\"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RegistryProtocolCase {
    const char* name;
    const char* value;  // the text after "Protocol"=, or nullptr for a missing value
    int expected;
};
void PrintTo(const RegistryProtocolCase& row, std::ostream* out) { *out << row.name; }

class RegistryProtocol : public RegistryStore, public ::testing::WithParamInterface<RegistryProtocolCase> {};

TEST_P(RegistryProtocol, KeepsTheLowEightBitsOfANumberAndFallsBackToZero) {
    // Keeps the key file from being empty in the row without protocol values, and shows that a
    // protocol that falls back does not disturb its neighbour.
    std::vector<std::string> lines = {R"("UserName"="CLERK")"};
    // A null pointer means that neither protocol line is written.
    if (GetParam().value) {
        lines.push_back(std::string("\"Protocol\"=") + GetParam().value);
        lines.push_back(std::string("\"Audit Protocol\"=") + GetParam().value);
    }
    writeKeyFile(Rostermill, lines);
    auto s = store(Rostermill);
    s.LoadSettings();
    EXPECT_EQ(s.Protocol, GetParam().expected);
    EXPECT_EQ(s.AuditProtocol, GetParam().expected);
    EXPECT_EQ(s.UserName, "CLERK");
}

// 0x102 keeps its low byte 02, and ffffff00 has only zeros there. A quoted "1" is text, not a
// number, and gives 0, whereas in the connection file the text 1 counts as the number.
INSTANTIATE_TEST_SUITE_P(Values, RegistryProtocol,
                         ::testing::Values(RegistryProtocolCase{"Tcpip", "dword:00000001", 1},
                                           RegistryProtocolCase{"TwoHundredFiftyEight", "dword:00000102", 2},
                                           RegistryProtocolCase{"HighBitsOnly", "dword:ffffff00", 0},
                                           RegistryProtocolCase{"Missing", nullptr, 0},
                                           RegistryProtocolCase{"StoredAsText", "\"1\"", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryStore, ClockferryNeverWritesTheDriverValue) {
    // The driver in the key is neither of the two the store will hold, so both reading it and
    // overwriting it would show.
    writeKeyFile(Clockferry, {R"("Database Driver"="THEIRS")", R"("UserName"="CLERK")"});
    auto s = store(Clockferry);
    s.LoadSettings();
    EXPECT_EQ(s.DatabaseDriver, "INTRBASE");
    // Changed together with the user name: only the user name may reach the key. This holds for
    // the registry alone, as Clockferry does keep the driver in its connection file.
    s.DatabaseDriver = "MINE";
    s.UserName = "NEWCLERK";
    s.SaveSettings();
    auto key = openKey(Clockferry);
    EXPECT_EQ(key.readString("Database Driver").value, "THEIRS");
    EXPECT_EQ(key.readString("UserName").value, "NEWCLERK");
}

TEST_F(RegistryStore, SavedRegistryValuesLoadBack) {
    // The two configurations use different keys, so the second round still starts without one
    // although the folder is shared.
    for (auto configuration : {Rostermill, Clockferry}) {
        SCOPED_TRACE(fileNameOf(configuration));
        auto s = store(configuration);
        // Ends with its separator, as does the audit path below, so the load has nothing to add
        // and the text returns unchanged.
        s.DatabasePath = "/srv/hw/";
        s.DatabaseName = "HW.FDB";
        s.DatabaseServer = "db.example";
        s.DatabaseDriver = "INTRBASE";
        s.UserName = "CLERK";
        s.Password = common::ScramblePassword("door");
        s.Protocol = 1;
        // The audit fields are set for Clockferry too, to show that it does not write them.
        s.AuditDatabasePath = "/srv/audit/";
        s.AuditDatabaseName = "A.FDB";
        s.AuditDatabaseServer = "audit.example";
        s.AuditDatabaseDriver = "AUDITDRV";
        s.AuditProtocol = 2;
        s.SaveSettings();

        auto key = openKey(configuration);
        EXPECT_EQ(key.readString("Database Name").value, "HW.FDB");
        EXPECT_EQ(key.readInteger("Protocol").value, 1u);
        // This scrambled password stands in the key as it is, without the hexadecimal form.
        EXPECT_EQ(key.readString("Password").value, common::ScramblePassword("door"));

        auto loaded = store(configuration);
        loaded.LoadSettings();
        EXPECT_EQ(loaded.DatabasePath, "/srv/hw/");
        EXPECT_EQ(loaded.DatabaseName, "HW.FDB");
        EXPECT_EQ(loaded.DatabaseServer, "db.example");
        EXPECT_EQ(loaded.UserName, "CLERK");
        EXPECT_EQ(loaded.Password, common::ScramblePassword("door"));
        EXPECT_EQ(loaded.Protocol, 1);
        if (configuration == Rostermill) {
            EXPECT_EQ(loaded.AuditDatabasePath, "/srv/audit/");
            EXPECT_EQ(loaded.AuditDatabaseName, "A.FDB");
            EXPECT_EQ(loaded.AuditDatabaseServer, "audit.example");
            EXPECT_EQ(loaded.AuditDatabaseDriver, "AUDITDRV");
            EXPECT_EQ(loaded.AuditProtocol, 2);
        } else {
            // Missing, not merely empty: Clockferry leaves the audit path out of its key.
            EXPECT_EQ(key.readString("Audit Database Path").status, platform::RegistryReadStatus::Missing);
        }
    }
}

// ---------------------------------------------------------------- another account

namespace {

// Carries the paths through the single void pointer that runUnprivileged passes on. Fixture
// members are out of reach in a plain function.
struct ChildJob {
    std::string folder;
    std::string root;
};

// Runs in a child without root's rights; returns 0 when all went as expected, otherwise
// the number of the first check that failed.
int loadAsAnotherAccount(void* argument) {
    // The argument has to point to a ChildJob; the cast cannot check it.
    auto* job = static_cast<ChildJob*>(argument);
    RecordingSink messages;
    TRegistryStore s(Rostermill, job->folder, job->root, messages);
    // A key that cannot be opened is not an error for the load: it returns true, shows nothing and
    // leaves the creation values, with the separators added to the paths.
    if (!s.LoadSettings()) return 1;
    if (!messages.errors.empty()) return 2;
    if (s.DatabasePath != std::string(kDataFolder) + "\\") return 3;
    if (s.AuditDatabasePath != std::string(kDataFolder) + "\\") return 4;
    if (s.UserName != "SYSDBA" || s.DatabaseName != "HOURWISERERODIDI.GDB" || s.Password != DefaultPassword()) return 5;
    return 0;
}

// Returns 0 on success or the number of the first failed check. The load still returns true here,
// but the unreadable file is reported once.
int loadUnreadableFile(void* argument) {
    auto* job = static_cast<ChildJob*>(argument);
    RecordingSink messages;
    TRegistryStore s(Rostermill, job->folder, job->root, messages);
    if (!s.LoadSettings()) return 1;
    // Comparing the whole list checks the text and also that there was exactly one message.
    if (messages.errors != std::vector<std::string>{"Could not read from " + job->folder + "HourwiseRerodidi.con"})
        return 2;
    if (s.DatabasePath != std::string(kDataFolder) + "\\" || s.UserName != "SYSDBA") return 3;
    return 0;
}

// The file is readable but not writable for the child, so the load has to succeed quietly and only
// the save may fail. The result is 0 or the number of the first failed check.
int saveReadOnlyFile(void* argument) {
    auto* job = static_cast<ChildJob*>(argument);
    RecordingSink messages;
    TRegistryStore s(Clockferry, job->folder, job->root, messages);
    s.LoadSettings();
    if (!messages.errors.empty()) return 1;
    if (s.UserName != "OLD") return 2;
    s.UserName = "NEW";
    s.Password = common::ScramblePassword("new");
    // A save that succeeds counts as the failure here.
    if (s.SaveSettings()) return 3;
    const std::string file = job->folder + "Doorlog.con";
    // One message in two parts, parted by a carriage return: what the store was doing, then the
    // reason with the system's own error text.
    if (messages.errors != std::vector<std::string>{"Could not update " + file + "\rCannot write file \"" + file +
                                                    "\": Permission denied"})
        return 4;
    return 0;
}

}  // namespace

TEST_F(RegistryStore, KeyThatCannotBeOpenedWithFullAccessBehavesAsMissing) {
    auto owner = store(Rostermill);
    // Differs from the creation values, so the child would notice if it could read the key after
    // all.
    owner.UserName = "CLERK";
    owner.DatabaseName = "OTHER.GDB";
    owner.SaveSettings();
    std::string before = testing_support::readFile(keyFile(Rostermill));

    // Filled in the order folder, then root. It lives on this stack frame until the child's result
    // is back.
    ChildJob job{folder, root};
    EXPECT_EQ(testing_support::runUnprivileged(loadAsAnotherAccount, &job), 0);
    // For a missing key the load would normally write a new one; the owner's values must still be
    // there unchanged.
    EXPECT_EQ(testing_support::readFile(keyFile(Rostermill)), before);
}

TEST_F(RegistryStore, UnreadableConnectionFileShowsABoxAndKeepsCreationValues) {
    // Mode 0 below takes away all access. Root could read the file regardless, which is why the
    // load runs in the unprivileged child.
    writeConnectionFile(Rostermill, "[Connection]\r\nUserName=CLERK\r\nDatabase Path=D:\\HW\r\n");
    ::chmod(connectionFile(Rostermill).c_str(), 0);
    ChildJob job{folder, root};
    EXPECT_EQ(testing_support::runUnprivileged(loadUnreadableFile, &job), 0);
    // An unreadable file still counts as the source, so the store must not turn to the registry
    // and create a key.
    EXPECT_FALSE(testing_support::fileExists(keyFile(Rostermill)));
}

TEST_F(RegistryStore, ReadOnlyConnectionFileShowsABoxWhenSaved) {
    // The folder is opened to everyone below and the file made read-only, so a refusal comes from
    // the file's own mode and not from the folder.
    writeConnectionFile(Clockferry, "[Connection]\r\nUserName=OLD\r\n");
    ::chmod(folder.c_str(), 0777);
    ::chmod(connectionFile(Clockferry).c_str(), 0444);
    std::string before = testing_support::readFile(connectionFile(Clockferry));
    ChildJob job{folder, root};
    EXPECT_EQ(testing_support::runUnprivileged(saveReadOnlyFile, &job), 0);
    // The failed save must leave the old content whole, and must not put the settings into the
    // registry instead.
    EXPECT_EQ(testing_support::readFile(connectionFile(Clockferry)), before);
    EXPECT_FALSE(testing_support::fileExists(keyFile(Clockferry)));
}
