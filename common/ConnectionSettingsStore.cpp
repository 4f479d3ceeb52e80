/*
 * Keeps the database connection fields in one of two places, chosen anew at each call: the
 * connection file when it exists, else the registry key. The constructor sets creation values,
 * load() replaces them field by field through a reader for the chosen place, and save() writes
 * them back to whichever place applies then. The two readers hide the different rules for missing,
 * empty and unreadable values, while sourceOf() repeats the choice without changing anything, so a
 * change to the rules or key names in load() has to be carried over to it and to save().
 */
#include "common/ConnectionSettingsStore.h"

#include <stdexcept>

#include "common/PasswordScrambler.h"
#include "common/StoredPasswordText.h"
#include "platform/FileStatus.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace common {

namespace {

constexpr const char* kSection = "Connection";
// This folder is both a fallback and the mark of an unconfigured database: holdsCreationFolder()
// compares the loaded path with it.
constexpr const char* kDataFolder = "C:\\Program Files\\Hourwise Rerodidi\\Data";
constexpr const char* kDatabaseFile = "HOURWISERERODIDI.GDB";
constexpr const char* kAuditDatabaseFile = "AUDIT.GDB";
constexpr const char* kServer = "localhost";
constexpr const char* kDriver = "INTRBASE";
constexpr const char* kUser = "SYSDBA";

const char* connectionFileName(StoreConfiguration configuration) {
    return configuration == StoreConfiguration::Rostermill ? "HourwiseRerodidi.con" : "Doorlog.con";
}

const char* registryKeyPathOf(StoreConfiguration configuration) {
    return configuration == StoreConfiguration::Rostermill ? "Software\\Pelkor\\Hourwise Rerodidi"
                                                           : "Software\\Pelkor\\Crewlink";
}

// Whether the connection file is there: a folder of that name is no connection file.
bool connectionFileExists(const std::string& path) {
    const platform::FileKind kind = platform::fileKind(path);
    return kind == platform::FileKind::File || kind == platform::FileKind::Other;
}

// Paths end with a separator after loading. A path written in POSIX form takes "/"; any
// other, the empty one included, takes "\" as the attendance product writes its paths.
std::string withTrailingSeparator(std::string path) {
    // "/srv/data" becomes "/srv/data/", "C:\Data" becomes "C:\Data\", and a path with both kinds
    // of slash counts as not POSIX. A path that already ends in its separator is unchanged, so
    // loading and saving repeatedly does not lengthen it.
    bool posixForm = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
    char separator = posixForm ? '/' : '\\';
    if (path.empty() || path.back() != separator) path += separator;
    return path;
}

// Reads the connection file's one section. Errors are not caught here, so the first one ends the
// sequence of reads in load(), unlike in the registry reader.
class FileReader {
public:
    explicit FileReader(const std::string& path) : file_(path) {}

    std::string text(const char* key, const std::string& defaultValue) const {
        return file_.readString(kSection, key, defaultValue);
    }
    // A missing number reads as 0, which is Local. Only the low byte counts: a stored 257 gives 1,
    // TcpIp.
    Protocol protocol(const char* key) const { return protocolFromStored(file_.readInteger(kSection, key, 0)); }
    std::string password() const {
        // No line of the file can hold a NUL byte, so this default cannot be read from it.
        static const std::string missing("\0missing", 8);
        std::string stored = file_.readString(kSection, "Password", missing);
        return stored == missing ? defaultPassword() : passwordFromStoredText(stored);
    }

private:
    platform::IniFile file_;
};

// Holds the key by reference, so the opened key must outlive the reader.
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
        // The wrong type is tested before the general !ok(), which would otherwise treat it as
        // missing. The difference matters for Rostermill's folders: a missing "Database Path"
        // gives the data folder, one of the wrong type gives the program folder.
        if (value.status == platform::RegistryReadStatus::WrongType) return ifUnreadable;
        if (!value.ok() || value.value.empty()) return ifMissingOrEmpty;
        return value.value;
    }
    // A missing number counts as unreadable; both fall back to 0.
    Protocol protocol(const char* name) const {
        try {
            auto value = key_.readInteger(name);
            return value.ok() ? protocolFromStored(value.value) : Protocol::Local;
        } catch (const platform::RegistryError&) {
            return Protocol::Local;
        }
    }
    std::string password() const {
        platform::RegistryValue<std::string> value;
        try {
            value = key_.readString("Password");
        } catch (const platform::RegistryError&) {
            return defaultPassword();
        }
        // An empty registry password takes the default, whereas an empty one in the connection
        // file is decoded as it stands.
        if (!value.ok() || value.value.empty()) return defaultPassword();
        return passwordFromStoredText(value.value);
    }

private:
    const platform::RegistryKey& key_;
};

}  // namespace

ConnectionSettingsStore::ConnectionSettingsStore(StoreConfiguration configuration, std::string programFolder,
                                                 std::string registryRoot, MessageSink& messages)
    : configuration_(configuration),
      programFolder_(std::move(programFolder)),
      registryRoot_(std::move(registryRoot)),
      messages_(messages) {
    databaseServer = kServer;
    databaseDriver = kDriver;
    protocol = Protocol::Local;
    // Only Rostermill gets a full set of creation values. For Clockferry the path, name, user and
    // password stay empty until load() finds a store, and the audit fields are never loaded or
    // saved.
    if (configuration_ == StoreConfiguration::Rostermill) {
        databasePath = kDataFolder;
        databaseName = kDatabaseFile;
        userName = kUser;
        password = defaultPassword();
        auditDatabasePath = kDataFolder;
        auditDatabaseName = kAuditDatabaseFile;
        auditDatabaseServer = kServer;
        auditDatabaseDriver = kDriver;
        auditProtocol = Protocol::Local;
    }
}

std::string ConnectionSettingsStore::connectionFilePath() const {
    // The names are joined without a separator, which is why programFolder must bring its own.
    return programFolder_ + connectionFileName(configuration_);
}

// The disk is asked every time and nothing is remembered, so a file that appears or disappears
// between load() and save() moves the save to the other place.
bool ConnectionSettingsStore::usesConnectionFile() const { return connectionFileExists(connectionFilePath()); }

const char* ConnectionSettingsStore::registryKeyPath() const { return registryKeyPathOf(configuration_); }

bool ConnectionSettingsStore::isStored() const {
    // The false asks for the key without creating it, so that asking does not make the store it
    // asks about.
    return usesConnectionFile() || platform::RegistryKey::open(registryRoot_, registryKeyPath(), false).has_value();
}

std::string ConnectionSettingsStore::storedWhere() const {
    if (usesConnectionFile()) return "\"" + connectionFilePath() + "\"";
    return std::string("HKEY_LOCAL_MACHINE\\") + registryKeyPath() + " (in \"" + registryRoot_ + "\")";
}

bool ConnectionSettingsStore::holdsCreationFolder() const {
    // True only after load(): the constructor sets the folder without the trailing separator that
    // the comparison expects, and load() adds it.
    return configuration_ == StoreConfiguration::Rostermill && databasePath == withTrailingSeparator(kDataFolder);
}

namespace {

// The connection file and the registry name some fields differently.
struct FieldNames {
    // For example, the database name is "DatabaseName" in the file but "Database Name" in the
    // registry; a wrong spelling would simply read as a missing value.
    const char* file;
    const char* registry;
};

FieldNames namesOf(ConnectionSettingsStore::Field field) {
    using Field = ConnectionSettingsStore::Field;
    switch (field) {
        case Field::DatabasePath: return {"Database Path", "Database Path"};
        case Field::DatabaseName: return {"DatabaseName", "Database Name"};
        case Field::DatabaseServer: return {"DatabaseServer", "Database Server"};
        case Field::Protocol: return {"Protocol", "Protocol"};
        case Field::UserName: return {"UserName", "UserName"};
        case Field::Password: return {"Password", "Password"};
    }
    return {"", ""};
}

// Whether load() takes the value from the key rather than falling back: there, of the type
// the field is read as, and (for a text) not empty.
bool registryHolds(const platform::RegistryKey& key, const char* name, bool number) {
    try {
        if (number) return key.readInteger(name).ok();
        const platform::RegistryValue<std::string> value = key.readString(name);
        return value.ok() && !value.value.empty();
    } catch (const platform::RegistryError&) {
        return false;
    }
}

}  // namespace

ConnectionSettingsStore::FieldSource ConnectionSettingsStore::sourceOf(Field field) const {
    const FieldNames names = namesOf(field);
    FieldSource source;
    // The same precedence as in load(): once the file exists the registry is not consulted, even
    // for a key the file lacks.
    if (usesConnectionFile()) {
        source.text = storedWhere() + " [" + kSection + "] " + names.file;
        try {
            // In the file, presence is enough, so an empty entry counts as stored; in the registry
            // an empty text does not, since load() replaces it with a default.
            source.stored = platform::IniFile(connectionFilePath()).keyExists(kSection, names.file);
        } catch (const std::runtime_error&) {
            source.stored = false;
        }
    } else {
        source.text = storedWhere() + " value \"" + names.registry + "\"";
        if (auto key = platform::RegistryKey::open(registryRoot_, registryKeyPath(), false))
            source.stored = registryHolds(*key, names.registry, field == Field::Protocol);
    }
    // The place is still named when nothing is stored there, so that the reader learns where a
    // value could be set. A key that cannot be opened ends here too, because stored starts as
    // false.
    if (!source.stored) source.text = "default; no " + source.text;
    return source;
}

bool ConnectionSettingsStore::load(MissingKey missingKey) {
    const bool rostermill = configuration_ == StoreConfiguration::Rostermill;
    const std::string path = connectionFilePath();

    if (usesConnectionFile()) {
        FileReader file(path);
        // Each field is assigned as soon as its key is read: a failure part way leaves the
        // fields read before it with what was read and the rest with their creation values.
        try {
            // The names and defaults differ by configuration: Rostermill falls back to its data
            // folder and database file, Clockferry to the program folder and an empty database
            // name.
            if (rostermill) {
                databasePath = file.text("Database Path", kDataFolder);
                databaseName = file.text("DatabaseName", kDatabaseFile);
                databaseServer = file.text("DatabaseServer", kServer);
                databaseDriver = file.text("DatabaseDriver", kDriver);
                userName = file.text("UserName", kUser);
                password = file.password();
                protocol = file.protocol("Protocol");
                auditDatabasePath = file.text("Audit Database Path", kDataFolder);
                auditDatabaseName = file.text("Audit DatabaseName", kAuditDatabaseFile);
                auditDatabaseServer = file.text("Audit DatabaseServer", kServer);
                auditDatabaseDriver = file.text("Audit DatabaseDriver", kDriver);
                auditProtocol = file.protocol("Audit Protocol");
            } else {
                databasePath = file.text("Database Path", programFolder_);
                databaseName = file.text("DatabaseName", "");
                databaseServer = file.text("DatabaseServer", kServer);
                databaseDriver = file.text("DatabaseDriver", kDriver);
                protocol = file.protocol("Protocol");
                userName = file.text("UserName", kUser);
                password = file.password();
            }
        } catch (const std::runtime_error&) {
            // The failure is only shown; load() goes on to complete the paths and still returns
            // true, so the return value cannot tell a caller that reading failed.
            messages_.showError("Could not read from " + path);
        }
    } else if (auto key = platform::RegistryKey::open(registryRoot_, registryKeyPath(), false)) {
        RegistryReader registry(*key);
        if (rostermill) {
            // The second argument stands in for a missing or empty value, the third for one that
            // is unreadable or of the wrong type.
            databasePath = registry.text("Database Path", kDataFolder, programFolder_);
            databaseName = registry.text("Database Name", kDatabaseFile, kDatabaseFile);
            databaseServer = registry.text("Database Server", kServer, kServer);
            databaseDriver = registry.text("Database Driver", kDriver, kDriver);
            protocol = registry.protocol("Protocol");
            userName = registry.text("UserName", kUser, kUser);
            password = registry.password();
            auditDatabasePath = registry.text("Audit Database Path", kDataFolder, programFolder_);
            auditDatabaseName = registry.text("Audit Database Name", kAuditDatabaseFile, kAuditDatabaseFile);
            auditDatabaseServer = registry.text("Audit Database Server", kServer, kServer);
            auditDatabaseDriver = registry.text("Audit Database Driver", kDriver, kDriver);
            auditProtocol = registry.protocol("Audit Protocol");
        } else {
            // Clockferry's configuration leaves "Database Driver" alone in the registry.
            databasePath = registry.text("Database Path", programFolder_, programFolder_);
            // Clockferry has no default database name, so an empty result means that none is
            // configured.
            databaseName = registry.text("Database Name", "", "");
            databaseServer = registry.text("Database Server", kServer, kServer);
            protocol = registry.protocol("Protocol");
            userName = registry.text("UserName", kUser, kUser);
            password = registry.password();
        }
    } else if (missingKey == MissingKey::Create) {
        // A key that is missing, or that this user may not change, is made from the fields
        // as they are; where that fails too nothing is written and nothing is said.
        save();
    }

    // Done last, so it covers every source and fallback. A key just made by save() above therefore
    // holds the creation folder without its separator, and a later save() writes the completed
    // form.
    databasePath = withTrailingSeparator(databasePath);
    if (rostermill) auditDatabasePath = withTrailingSeparator(auditDatabasePath);
    return true;
}

bool ConnectionSettingsStore::save() {
    const bool rostermill = configuration_ == StoreConfiguration::Rostermill;
    const std::string path = connectionFilePath();
    // Cleared before either branch, so that a reason from an earlier attempt does not survive a
    // save that succeeds or goes to the file.
    keyFailure_.clear();

    if (usesConnectionFile()) {
        platform::IniFile file(path);
        try {
            // The writes share one try: the first that throws skips the fields after it, so false
            // does not promise that the stored fields still match each other.
            file.writeString(kSection, "Database Path", databasePath);
            file.writeString(kSection, "DatabaseName", databaseName);
            file.writeString(kSection, "DatabaseServer", databaseServer);
            file.writeString(kSection, "DatabaseDriver", databaseDriver);
            // The byte is written back as held, named protocol or not: 257 read from the store is
            // kept as 1 and saved as 1, while 7 stays 7.
            file.writeInteger(kSection, "Protocol", static_cast<std::uint8_t>(protocol));
            file.writeString(kSection, "UserName", userName);
            // The file and the registry each have their own stored form of the password; both are
            // read back through passwordFromStoredText(), so a new form must be understood there.
            file.writeString(kSection, "Password", passwordForConnectionFile(password));
            if (rostermill) {
                file.writeString(kSection, "Audit Database Path", auditDatabasePath);
                file.writeString(kSection, "Audit DatabaseName", auditDatabaseName);
                file.writeString(kSection, "Audit DatabaseServer", auditDatabaseServer);
                file.writeString(kSection, "Audit DatabaseDriver", auditDatabaseDriver);
                file.writeInteger(kSection, "Audit Protocol", static_cast<std::uint8_t>(auditProtocol));
            }
        } catch (const std::runtime_error& error) {
            messages_.showError("Could not update " + path + "\r" + error.what());
            return false;
        }
        return true;
    }

    // Here the key may be created, unlike in load() and sourceOf(). A failure leaves its reason in
    // keyFailure_ and shows no box, so a caller that needs to tell the user must ask keyFailure().
    auto key = platform::RegistryKey::open(registryRoot_, registryKeyPath(), true, keyFailure_);
    if (!key) return false;
    // A value that cannot be set is not handled here: its error reaches the caller.
    key->writeString("Database Path", databasePath);
    key->writeString("Database Name", databaseName);
    key->writeString("Database Server", databaseServer);
    // Clockferry does not read this value from the registry, so it does not overwrite it either;
    // in the connection file both configurations read and write the driver.
    if (rostermill) key->writeString("Database Driver", databaseDriver);
    key->writeInteger("Protocol", static_cast<std::uint8_t>(protocol));
    key->writeString("UserName", userName);
    key->writeString("Password", passwordForRegistry(password));
    if (rostermill) {
        key->writeString("Audit Database Path", auditDatabasePath);
        key->writeString("Audit Database Name", auditDatabaseName);
        key->writeString("Audit Database Server", auditDatabaseServer);
        key->writeString("Audit Database Driver", auditDatabaseDriver);
        key->writeInteger("Audit Protocol", static_cast<std::uint8_t>(auditProtocol));
    }
    return true;
}

}  // namespace common
