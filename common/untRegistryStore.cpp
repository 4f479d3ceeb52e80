/*
 * Loads and saves the database connection settings, which live in the store's public fields. Each
 * call chooses the place anew: the connection file when it exists, otherwise the registry key. The
 * constructor fills the fields with creation values, and LoadSettings hands these to SaveSettings
 * when there is no file and the key does not open. FileReader and RegistryReader supply fallbacks
 * and undo the password escaping that SaveSettings applies. The configuration decides the file
 * name, the key path and whether the audit fields take part.
 */
#include "common/untRegistryStore.h"

#include <stdexcept>

#include "common/PasswordScrambler.h"
#include "common/StoredPasswordText.h"
#include "platform/FileStatus.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace common {

namespace {

constexpr const char* kSection = "Connection";
// These serve both as creation values in the constructor and as fallbacks for missing settings, so
// a new store and an empty source agree.
constexpr const char* kDataFolder = "C:\\Program Files\\Hourwise Rerodidi\\Data";
constexpr const char* kDatabaseFile = "HOURWISERERODIDI.GDB";
constexpr const char* kAuditDatabaseFile = "AUDIT.GDB";
constexpr const char* kServer = "localhost";
constexpr const char* kDriver = "INTRBASE";
constexpr const char* kUser = "SYSDBA";

const char* connectionFileName(StoreConfiguration configuration) {
    return configuration == StoreConfiguration::Rostermill ? "HourwiseRerodidi.con" : "Doorlog.con";
}

const char* registryKeyPath(StoreConfiguration configuration) {
    return configuration == StoreConfiguration::Rostermill ? "Software\\Pelkor\\Hourwise Rerodidi"
                                                           : "Software\\Pelkor\\Crewlink";
}

// Whether the connection file is there: a folder of that name is no connection file.
bool connectionFileExists(const std::string& path) {
    // Other counts as there too: such a path is tried as the file, and the registry is not
    // consulted.
    const platform::FileKind kind = platform::fileKind(path);
    return kind == platform::FileKind::File || kind == platform::FileKind::Other;
}

// A protocol is stored as a 32-bit number and held in 8 bits.
std::uint8_t lowByte(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xff); }

// Paths end with a separator after loading. A path written in POSIX form takes "/"; any
// other, the empty one included, takes "\" as the attendance product writes its paths.
std::string withTrailingSeparator(std::string path) {
    // A path with both separators is not in POSIX form: "/srv/data" becomes "/srv/data/", but
    // "C:/a\b" becomes "C:/a\b\".
    bool posixForm = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
    char separator = posixForm ? '/' : '\\';
    // A path that already ends with the separator is left alone, so loading and saving repeatedly
    // does not lengthen it.
    if (path.empty() || path.back() != separator) path += separator;
    return path;
}

// Reads the keys of the Connection section. It catches nothing itself: a runtime_error from
// reading a key goes to LoadSettings, which shows the message and keeps the fields already read.
class FileReader {
public:
    explicit FileReader(const std::string& path) : file_(path) {}

    std::string text(const char* key, const std::string& defaultValue) const {
        return file_.readString(kSection, key, defaultValue);
    }
    // Only the low byte is kept, so a stored 258 is held as 2; a missing key gives 0.
    std::uint8_t protocol(const char* key) const { return lowByte(file_.readInteger(kSection, key, 0)); }
    std::string password() const {
        // No line of the file can hold a NUL byte, so this default cannot be read from it.
        static const std::string missing("\0missing", 8);
        // The special default tells a missing key from an empty one: a missing key gives
        // DefaultPassword(), an empty one an empty password.
        std::string stored = file_.readString(kSection, "Password", missing);
        return stored == missing ? DefaultPassword() : passwordFromStoredText(stored);
    }

private:
    platform::IniFile file_;
};

// Reads the values of an open key, which it holds by reference and must not outlive. Unlike
// FileReader it turns a RegistryError into a fallback for that one value, so bad registry values
// bring no message to the user.
class RegistryReader {
public:
    explicit RegistryReader(const platform::RegistryKey& key) : key_(key) {}

    // Each value is read by itself, so that one bad value does not disturb the others.
    std::string text(const char* name, const std::string& ifMissingOrEmpty, const std::string& ifUnreadable) const {
        platform::RegistryValue<std::string> value;
        try {
            value = key_.readString(name);
        } catch (const platform::RegistryError&) {
            return ifUnreadable;
        }
        // A wrong type is treated like a read error. Any other status that is not ok, and an empty
        // string, take the other fallback.
        if (value.status == platform::RegistryReadStatus::WrongType) return ifUnreadable;
        if (!value.ok() || value.value.empty()) return ifMissingOrEmpty;
        return value.value;
    }
    // A missing number counts as unreadable; both fall back to 0.
    std::uint8_t protocol(const char* name) const {
        try {
            auto value = key_.readInteger(name);
            return value.ok() ? lowByte(value.value) : 0;
        } catch (const platform::RegistryError&) {
            return 0;
        }
    }
    std::string password() const {
        platform::RegistryValue<std::string> value;
        try {
            value = key_.readString("Password");
        } catch (const platform::RegistryError&) {
            return DefaultPassword();
        }
        // An empty value gives the default password here, whereas an empty key in the connection
        // file is kept as an empty password.
        if (!value.ok() || value.value.empty()) return DefaultPassword();
        return passwordFromStoredText(value.value);
    }

private:
    const platform::RegistryKey& key_;
};

}  // namespace

// Sets creation values only; nothing is read until LoadSettings is called. The message sink is
// kept by reference and must outlive the store.
TRegistryStore::TRegistryStore(StoreConfiguration configuration, std::string programFolder, std::string registryRoot,
                               MessageSink& messages)
    : configuration_(configuration),
      programFolder_(std::move(programFolder)),
      registryRoot_(std::move(registryRoot)),
      messages_(messages) {
    DatabaseServer = kServer;
    DatabaseDriver = kDriver;
    Protocol = 0;
    // Clockferry's path, database name, user and password stay empty until loading fills them, and
    // a key made by LoadSettings is written with them empty.
    if (configuration_ == StoreConfiguration::Rostermill) {
        DatabasePath = kDataFolder;
        DatabaseName = kDatabaseFile;
        UserName = kUser;
        Password = DefaultPassword();
        AuditDatabasePath = kDataFolder;
        AuditDatabaseName = kAuditDatabaseFile;
        AuditDatabaseServer = kServer;
        AuditDatabaseDriver = kDriver;
        AuditProtocol = 0;
    }
}

std::string TRegistryStore::connectionFilePath() const { return programFolder_ + connectionFileName(configuration_); }

// Fills the fields from the file or the registry. The result is true even after a failed file
// read, which is told through messages_ alone.
bool TRegistryStore::LoadSettings() {
    const bool rostermill = configuration_ == StoreConfiguration::Rostermill;
    const std::string path = connectionFilePath();

    if (connectionFileExists(path)) {
        FileReader file(path);
        // Each field is assigned as soon as its key is read: a failure part way leaves the
        // fields read before it with what was read and the rest with their creation values.
        try {
            // The file and the registry spell some names differently: "DatabaseName" here is
            // "Database Name" there. Each spelling must match the one in SaveSettings, or a saved
            // setting would not be found again.
            if (rostermill) {
                DatabasePath = file.text("Database Path", kDataFolder);
                DatabaseName = file.text("DatabaseName", kDatabaseFile);
                DatabaseServer = file.text("DatabaseServer", kServer);
                DatabaseDriver = file.text("DatabaseDriver", kDriver);
                UserName = file.text("UserName", kUser);
                Password = file.password();
                Protocol = file.protocol("Protocol");
                AuditDatabasePath = file.text("Audit Database Path", kDataFolder);
                AuditDatabaseName = file.text("Audit DatabaseName", kAuditDatabaseFile);
                AuditDatabaseServer = file.text("Audit DatabaseServer", kServer);
                AuditDatabaseDriver = file.text("Audit DatabaseDriver", kDriver);
                AuditProtocol = file.protocol("Audit Protocol");
            } else {
                // Clockferry's database is looked for beside the program unless a path is given,
                // and its name has no fallback but the empty string.
                DatabasePath = file.text("Database Path", programFolder_);
                DatabaseName = file.text("DatabaseName", "");
                DatabaseServer = file.text("DatabaseServer", kServer);
                DatabaseDriver = file.text("DatabaseDriver", kDriver);
                Protocol = file.protocol("Protocol");
                UserName = file.text("UserName", kUser);
                Password = file.password();
            }
        } catch (const std::runtime_error&) {
            // Loading goes on after the message, so the paths still get their separators below.
            messages_.showError("Could not read from " + path);
        }
    } else if (auto key = platform::RegistryKey::open(registryRoot_, registryKeyPath(configuration_), false)) {
        RegistryReader registry(*key);
        if (rostermill) {
            // The two fallbacks differ for paths: a missing or empty value gives the data folder,
            // an unreadable one the program folder.
            DatabasePath = registry.text("Database Path", kDataFolder, programFolder_);
            DatabaseName = registry.text("Database Name", kDatabaseFile, kDatabaseFile);
            DatabaseServer = registry.text("Database Server", kServer, kServer);
            DatabaseDriver = registry.text("Database Driver", kDriver, kDriver);
            Protocol = registry.protocol("Protocol");
            UserName = registry.text("UserName", kUser, kUser);
            Password = registry.password();
            AuditDatabasePath = registry.text("Audit Database Path", kDataFolder, programFolder_);
            AuditDatabaseName = registry.text("Audit Database Name", kAuditDatabaseFile, kAuditDatabaseFile);
            AuditDatabaseServer = registry.text("Audit Database Server", kServer, kServer);
            AuditDatabaseDriver = registry.text("Audit Database Driver", kDriver, kDriver);
            AuditProtocol = registry.protocol("Audit Protocol");
        } else {
            // Clockferry's configuration leaves "Database Driver" alone in the registry.
            DatabasePath = registry.text("Database Path", programFolder_, programFolder_);
            DatabaseName = registry.text("Database Name", "", "");
            DatabaseServer = registry.text("Database Server", kServer, kServer);
            Protocol = registry.protocol("Protocol");
            UserName = registry.text("UserName", kUser, kUser);
            Password = registry.password();
        }
    } else {
        // A key that is missing, or that this user may not change, is made from the fields
        // as they are; where that fails too nothing is written and nothing is said.
        SaveSettings();
    }

    // Done last, so that a path gets its separator whichever branch set it: kDataFolder comes to
    // end in "Data\". A key just made by SaveSettings holds the path as it was before this step.
    DatabasePath = withTrailingSeparator(DatabasePath);
    // Clockferry's audit path stays empty here; it would otherwise become a lone separator.
    if (rostermill) AuditDatabasePath = withTrailingSeparator(AuditDatabasePath);
    return true;
}

// The place is chosen by what exists now, not by where the settings were loaded from: a connection
// file that has appeared since then receives them. No such file is created here; without one they
// go to the registry.
bool TRegistryStore::SaveSettings() {
    const bool rostermill = configuration_ == StoreConfiguration::Rostermill;
    const std::string path = connectionFilePath();
    // Cleared first, so that a reason from an earlier call does not outlast a later success.
    keyFailure_.clear();

    if (connectionFileExists(path)) {
        platform::IniFile file(path);
        // The first write that fails ends the save, so the keys after it are not written.
        try {
            file.writeString(kSection, "Database Path", DatabasePath);
            file.writeString(kSection, "DatabaseName", DatabaseName);
            file.writeString(kSection, "DatabaseServer", DatabaseServer);
            file.writeString(kSection, "DatabaseDriver", DatabaseDriver);
            file.writeInteger(kSection, "Protocol", Protocol);
            file.writeString(kSection, "UserName", UserName);
            // The file needs stricter escaping than the registry: a password ending in a blank is
            // written in hexadecimal here but as it is in a registry value.
            file.writeString(kSection, "Password", passwordForConnectionFile(Password));
            if (rostermill) {
                file.writeString(kSection, "Audit Database Path", AuditDatabasePath);
                file.writeString(kSection, "Audit DatabaseName", AuditDatabaseName);
                file.writeString(kSection, "Audit DatabaseServer", AuditDatabaseServer);
                file.writeString(kSection, "Audit DatabaseDriver", AuditDatabaseDriver);
                file.writeInteger(kSection, "Audit Protocol", AuditProtocol);
            }
        } catch (const std::runtime_error& error) {
            messages_.showError("Could not update " + path + "\r" + error.what());
            return false;
        }
        return true;
    }

    // The same path is opened as in LoadSettings, but with true, for a key that may be written and
    // is made when missing.
    auto key = platform::RegistryKey::open(registryRoot_, registryKeyPath(configuration_), true, keyFailure_);
    if (!key) return false;
    // A value that cannot be set is not handled here: its error reaches the caller.
    key->writeString("Database Path", DatabasePath);
    key->writeString("Database Name", DatabaseName);
    key->writeString("Database Server", DatabaseServer);
    // Clockferry neither reads nor writes this value, so one already in its key stays as it is.
    if (rostermill) key->writeString("Database Driver", DatabaseDriver);
    key->writeInteger("Protocol", Protocol);
    key->writeString("UserName", UserName);
    key->writeString("Password", passwordForRegistry(Password));
    if (rostermill) {
        key->writeString("Audit Database Path", AuditDatabasePath);
        key->writeString("Audit Database Name", AuditDatabaseName);
        key->writeString("Audit Database Server", AuditDatabaseServer);
        key->writeString("Audit Database Driver", AuditDatabaseDriver);
        key->writeInteger("Audit Protocol", AuditProtocol);
    }
    return true;
}

}  // namespace common
