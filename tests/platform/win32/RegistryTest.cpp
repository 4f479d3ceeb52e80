// The registry through advapi32, on a key of its own under HKEY_CURRENT_USER per test (the
// root HKLM_ROOT would name), removed afterwards: the same rules as the folder of key files.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"

using platform::RegistryKey;
using platform::RegistryReadStatus;

namespace {

// Each fixture test works through RegistryKey on a root of its own and checks the outcome both
// through the class and through direct Windows calls that bypass it. The fixture only chooses the
// root's name; the key comes into being when a test creates something below it, so a test can also
// prove that nothing was made. Whatever was made is deleted afterwards. The direct calls that
// open, create or delete a key by its path ask for the 32-bit view of the registry, and a new one
// should do the same.
constexpr const wchar_t* kTestsKey = L"Software\\Clockferry registry tests";

// A fresh root per test: HKEY_CURRENT_USER\Software\Clockferry registry tests\<process>-<n>.
class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() {
        static std::atomic<unsigned> counter{0};
        // The process number keeps test programs running side by side apart, and the counter keeps
        // apart the tests within one.
        leaf_ = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
        // Copying wide characters one by one into narrow ones loses nothing here, as the name
        // holds only digits and a hyphen.
        root = "HKEY_CURRENT_USER\\Software\\Clockferry registry tests\\" + std::string(leaf_.begin(), leaf_.end());
    }
    ~RegistryTest() override {
        HKEY tests = nullptr;
        // Fails when no test has made a key yet; there is then nothing to remove.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kTestsKey, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &tests) == ERROR_SUCCESS) {
            RegDeleteTreeW(tests, leaf_.c_str());
            RegCloseKey(tests);
        }
        // Goes with the last test's key; another process's tests keep it meanwhile.
        RegDeleteKeyExW(HKEY_CURRENT_USER, kTestsKey, KEY_WOW64_32KEY, 0);
    }

    // The path under HKEY_CURRENT_USER of a key below the root ("" for the root itself).
    std::string underHive(const std::string& keyPath) const {
        // The Windows calls take the hive as a handle of its own, so its name and the separator,
        // 18 characters, are cut from the front.
        const std::string own = root.substr(std::string("HKEY_CURRENT_USER\\").size());
        return keyPath.empty() ? own : own + "\\" + keyPath;
    }
    // Asks Windows directly, so that a mistake in RegistryKey cannot hide itself. Any failure to
    // open the key counts as absent.
    bool keyExists(const std::string& keyPath) const {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, underHive(keyPath).c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // What the registry itself holds, read past the class under test.
    struct Raw {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    // Gives the type and the bytes as stored, with the closing NUL if there is one. A missing key
    // and a missing value both give nullopt.
    std::optional<Raw> rawValue(const std::string& keyPath, const wchar_t* name) const {
        const std::string full = underHive(keyPath);
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, full.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
            return std::nullopt;
        Raw raw;
        DWORD size = 0;
        // The first call has no buffer and only learns the type and the size in bytes; the second
        // fetches the data. If the first fails, the second is skipped and its status stands.
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &raw.type, nullptr, &size);
        raw.data.resize(size);
        if (status == ERROR_SUCCESS) status = RegQueryValueExW(key, name, nullptr, &raw.type, raw.data.data(), &size);
        // Closed before the status is looked at, so that both ways out release the key.
        RegCloseKey(key);
        if (status != ERROR_SUCCESS) return std::nullopt;
        return raw;
    }
    // Makes the key if need be and stores the bytes unchecked, which lets a test plant values that
    // writeString would not write. The size is in bytes, not characters. It returns nothing
    // because gtest's ASSERT macros need a void function.
    void setRaw(const std::string& keyPath, const wchar_t* name, DWORD type, const void* data, DWORD size) const {
        const std::string full = underHive(keyPath);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, full.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::string root;

private:
    // Wide, as the destructor hands it to the wide-character delete call.
    std::wstring leaf_;
};

TEST(RegistryRoot, IsTheMachinesOwnUnlessTheEnvironmentNamesAnother) {
    const char* saved = std::getenv("HKLM_ROOT");
    // Copied at once, because changing the environment may invalidate the pointer getenv gave.
    const std::string old = saved ? saved : "";
    // On Windows an empty value removes the variable. The last line relies on this too: if it was
    // not set before, it is unset again.
    _putenv_s("HKLM_ROOT", "");
    EXPECT_EQ(platform::hklmRoot(), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(platform::hklmRootSource(), "the Windows registry");
    _putenv_s("HKLM_ROOT", "HKEY_CURRENT_USER\\Software\\Second site");
    EXPECT_EQ(platform::hklmRoot(), "HKEY_CURRENT_USER\\Software\\Second site");
    EXPECT_EQ(platform::hklmRootSource(), "the environment variable HKLM_ROOT");
    _putenv_s("HKLM_ROOT", old.c_str());
}

TEST_F(RegistryTest, MissingKeyIsNotOpenedNorMadeWithoutCreate) {
    std::string whyNot;
    EXPECT_FALSE(RegistryKey::open(root, "Software\\Pelkor\\Crewlink", false, whyNot));
    EXPECT_NE(whyNot.find("does not exist"), std::string::npos) << whyNot;
    EXPECT_NE(whyNot.find(root + "\\Software\\Pelkor\\Crewlink"), std::string::npos) << whyNot;
    EXPECT_FALSE(RegistryKey::open(root, "Software\\Pelkor\\Crewlink", false));
    // The root would have been the first key to be made, so its absence shows that nothing below
    // it exists either.
    EXPECT_FALSE(keyExists("")) << "no part of the path was made";
}

TEST_F(RegistryTest, CreateMakesEveryKeyOnTheWayAndKeepsWhatIsThere) {
    auto key = RegistryKey::open(root, "Software\\Pelkor\\Crewlink", true);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->filePath(), root + "\\Software\\Pelkor\\Crewlink");
    EXPECT_EQ(key->readString("Server").status, RegistryReadStatus::Missing);
    key->writeString("Server", "db1");
    // Opened while the first object still holds the key: create leaves an existing key's values
    // alone, and what was written is already visible to another object.
    auto again = RegistryKey::open(root, "Software\\Pelkor\\Crewlink", true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->readString("Server").value, "db1");
    // A key made only on the way to a deeper one can be opened by itself, without create.
    EXPECT_TRUE(RegistryKey::open(root, "Software\\Pelkor", false));
}

TEST_F(RegistryTest, KeyAndValueNamesMatchWithoutRegardToCase) {
    // The object lasts only for this statement, so the value read below comes from the registry
    // and not from anything the object kept.
    RegistryKey::open(root, "Software\\Pelkor\\Crewlink", true)->writeInteger("Protocol", 2);
    auto key = RegistryKey::open(root, "SOFTWARE\\pelkor\\CREWLINK", false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readInteger("protocol").value, 2u);
}

// The path is a std::string, not a const char*, so that the case with a NUL inside keeps the byte
// after it.
struct BadPath {
    const char* name;
    std::string path;
};

class RegistryBadPath : public RegistryTest, public ::testing::WithParamInterface<BadPath> {};

TEST_P(RegistryBadPath, IsRefusedAndCreatesNothing) {
    std::string whyNot;
    // Create is true, so only the check of the path can stop the call. The whole path is judged
    // before anything is made: in "A\\..\\B" the first part is good, yet not even the root may
    // appear.
    EXPECT_FALSE(RegistryKey::open(root, GetParam().path, true, whyNot));
    EXPECT_NE(whyNot.find("is not a registry key path"), std::string::npos) << whyNot;
    EXPECT_FALSE(keyExists("")) << "the root itself was not made";
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryBadPath,
                         ::testing::Values(BadPath{"Empty", ""}, BadPath{"LeadingSeparator", "\\A"},
                                           BadPath{"TrailingSeparator", "A\\"}, BadPath{"EmptyPart", "A\\\\B"},
                                           BadPath{"Dot", "A\\.\\B"}, BadPath{"DotDot", "A\\..\\B"},
                                           BadPath{"Slash", "A/B"}, BadPath{"Nul", std::string("A\0B", 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The key path is good in each case, so the refusal can only be due to the root. HKEY_CLASSES_ROOT
// and HKEY_USERS are real hives and are refused all the same.
TEST_F(RegistryTest, ARootThatIsNoHiveOfOursIsRefused) {
    for (const std::string bad : {"", "C:\\hklm", "HKEY_CLASSES_ROOT\\Software", "HKEY_USERS", "HKCU\\..\\x"}) {
        std::string whyNot;
        EXPECT_FALSE(RegistryKey::open(bad, "Software\\X", true, whyNot)) << bad;
        EXPECT_NE(whyNot.find("is not a registry root"), std::string::npos) << bad << ": " << whyNot;
    }
}

// Texts are 8-bit in the system's code page and stored as REG_SZ in UTF-16: another
// program reading the value sees the same characters.
TEST_F(RegistryTest, TextsAreStoredAsUnicodeStringsAndReadBackByteForByte) {
    // The bytes below have a meaning only in a code page: in 1252, 0xe9 is the accented e that the
    // raw check expects as U+00E9. Under another one the test could fail without a fault in the
    // class.
    ASSERT_EQ(GetACP(), 1252u) << "the sites' code page";
    auto key = RegistryKey::open(root, "Software\\X", true);
    ASSERT_TRUE(key);
    const std::string texts[] = {"", "plain", "Driver={SQL Server};Server=srv\\SQLEXPRESS;Pwd=\"q\"",
                                 "Caf\xe9 \x80 \xff", std::string(5000, 'x')};
    // All go into the same value, so the eight-byte text must fully replace the longer connection
    // string before it. The last, 5000 characters, shows that a long text is not cut.
    for (const std::string& text : texts) {
        key->writeString("Value", text);
        const auto read = key->readString("Value");
        EXPECT_EQ(read.status, RegistryReadStatus::Ok);
        EXPECT_EQ(read.value, text);
    }
    key->writeString("Value", "Caf\xe9");
    const auto raw = rawValue("Software\\X", L"Value");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    // The wide string is read up to its first NUL, so this also relies on writeString storing the
    // closing NUL with the text.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw->data.data())), L"Caf\u00e9");
}

TEST_F(RegistryTest, NulEndsATextAndAName) {
    auto key = RegistryKey::open(root, "Software\\X", true);
    ASSERT_TRUE(key);
    // The lengths 12 and 9 count the NUL and what follows it; without them the strings would end
    // at the NUL before reaching the class.
    key->writeString(std::string("Name\0ignored", 12), std::string("kept\0lost", 9));
    EXPECT_EQ(key->readString("Name").value, "kept");
    // A value another program stored without its closing NUL, or with text after one.
    const wchar_t unterminated[] = {L'a', L'b'};
    // The size is that of two characters, 4 bytes, with no NUL. The registry stores a REG_SZ as
    // given, so the reader has to end the text itself.
    setRaw("Software\\X", L"Short", REG_SZ, unterminated, sizeof unterminated);
    EXPECT_EQ(key->readString("Short").value, "ab");
    const wchar_t twoParts[] = L"one\0two";
    setRaw("Software\\X", L"Two", REG_SZ, twoParts, sizeof twoParts);
    EXPECT_EQ(key->readString("Two").value, "one");
}

TEST_F(RegistryTest, ReadsTellMissingAndWrongTypeAndAWriteChangesTheType) {
    auto key = RegistryKey::open(root, "Software\\X", true);
    ASSERT_TRUE(key);
    // Too large for a signed int, so it also shows that the number comes back unsigned.
    key->writeInteger("Number", 0xfffffffeu);
    key->writeString("Text", "42");
    const BYTE binary[] = {1, 2, 3, 4};
    // Four bytes, just the size of a stored integer: only the type tells them apart, and
    // readInteger must go by it.
    setRaw("Software\\X", L"Binary", REG_BINARY, binary, sizeof binary);
    const wchar_t expandable[] = L"%TEMP%";
    // Also a text, but one whose "%TEMP%" is meant to be expanded by its reader; readString
    // refuses it rather than hand it over as it stands.
    setRaw("Software\\X", L"Expandable", REG_EXPAND_SZ, expandable, sizeof expandable);

    EXPECT_EQ(key->readInteger("Number").value, 0xfffffffeu);
    EXPECT_EQ(key->readString("Number").status, RegistryReadStatus::WrongType);
    EXPECT_EQ(key->readInteger("Text").status, RegistryReadStatus::WrongType);
    EXPECT_EQ(key->readString("Missing").status, RegistryReadStatus::Missing);
    EXPECT_EQ(key->readInteger("Missing").status, RegistryReadStatus::Missing);
    for (const char* other : {"Binary", "Expandable"}) {
        EXPECT_EQ(key->readString(other).status, RegistryReadStatus::WrongType) << other;
        EXPECT_EQ(key->readInteger(other).status, RegistryReadStatus::WrongType) << other;
    }
    EXPECT_FALSE(key->unreadableLineNaming("Binary"));

    key->writeString("Number", "now text");
    EXPECT_EQ(key->readString("Number").value, "now text");
    // Looks at the registry itself: the value is now a string there, not a number that the class
    // merely presents as text.
    EXPECT_EQ(rawValue("Software\\X", L"Number")->type, static_cast<DWORD>(REG_SZ));
}

TEST_F(RegistryTest, KeyRemovedAfterOpeningReadsAsMissingAndIsWrittenAgain) {
    auto key = RegistryKey::open(root, "Software\\X", true);
    ASSERT_TRUE(key);
    key->writeString("Value", "old");
    const std::string full = underHive("Software\\X");
    // Deleted behind the object's back while it still has the key open. This call removes only a
    // key without subkeys, which this one is.
    ASSERT_EQ(RegDeleteKeyExA(HKEY_CURRENT_USER, full.c_str(), KEY_WOW64_32KEY, 0), ERROR_SUCCESS);
    EXPECT_EQ(key->readString("Value").status, RegistryReadStatus::Missing);
    // The write has to make the key again, and the same object must then read from the new key,
    // not from the deleted one.
    key->writeString("Value", "new");
    EXPECT_EQ(key->readString("Value").value, "new");
}

// Full access, as on POSIX: a key this account may only read is not opened, and says why.
TEST_F(RegistryTest, AKeyThisAccountMayOnlyReadIsNotOpened) {
    // The parent is made with ordinary rights, so the restricted list below applies to the last
    // key alone.
    ASSERT_TRUE(RegistryKey::open(root, "Software", true));
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    // An empty access list but for one entry: everyone may read.
    BYTE listSpace[256];
    auto* list = reinterpret_cast<ACL*>(listSpace);
    ASSERT_TRUE(InitializeAcl(list, sizeof listSpace, ACL_REVISION));
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    // The entry takes a copy of the identity, so "everyone" can be freed later. The descriptor,
    // however, only points to the list, which must stay in place until the key has been created.
    ASSERT_TRUE(AddAccessAllowedAce(list, ACL_REVISION, KEY_READ, everyone));
    // The list is marked as present, so whatever it does not grant is denied; a descriptor with no
    // list would let everyone do everything.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    const std::string full = underHive("Software\\ReadOnly");
    HKEY made = nullptr;
    // The access list takes effect only when the call creates the key, which is certain here
    // because the root is fresh.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, full.c_str(), 0, nullptr, 0, KEY_READ | KEY_WOW64_32KEY, &attributes,
                              &made, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
    FreeSid(everyone);

    HKEY probe = nullptr;
    // Asks Windows directly whether writing is really refused. Where it is not, the checks below
    // would prove nothing, so the test is skipped.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, full.c_str(), 0, KEY_WRITE | KEY_WOW64_32KEY, &probe) == ERROR_SUCCESS) {
        RegCloseKey(probe);
        GTEST_SKIP() << "this registry does not enforce a key's access list (Wine)";
    }
    // Create must not change the answer: the key exists, and being allowed to make keys does not
    // help with one that may only be read.
    for (bool create : {false, true}) {
        std::string whyNot;
        EXPECT_FALSE(RegistryKey::open(root, "Software\\ReadOnly", create, whyNot));
        EXPECT_NE(whyNot.find(root + "\\Software\\ReadOnly"), std::string::npos) << whyNot;
    }
}

}  // namespace
