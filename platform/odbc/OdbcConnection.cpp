#include "platform/odbc/OdbcConnection.h"

#include "platform/AsciiText.h"
#include "platform/PeerSockets.h"
#include "platform/Termination.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcNative.h"
#include "platform/odbc/SqliteDriver.h"

#include <string_view>
#include <vector>

namespace platform {

namespace {

// What a server that does not answer may take before the connection fails.
constexpr SQLULEN kLoginTimeoutSeconds = 30;

// Walks a driver manager list (SQLDrivers or SQLDataSources) and returns the second text of
// the entry whose name matches, or nothing.
template <class Lister>
std::string lookUp(SQLHENV environment, Lister lister, std::string_view name, bool attributes) {
    std::vector<SQLCHAR> first(1024), second(8192);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT firstLength = 0, secondLength = 0;
        const SQLRETURN rc =
            lister(environment, direction, first.data(), static_cast<SQLSMALLINT>(first.size()), &firstLength,
                   second.data(), static_cast<SQLSMALLINT>(second.size()), &secondLength);
        if (!SQL_SUCCEEDED(rc)) return {};
        direction = SQL_FETCH_NEXT;
        if (firstLength >= static_cast<SQLSMALLINT>(first.size())) continue;
        const std::string_view entry(reinterpret_cast<const char*>(first.data()),
                                     static_cast<std::size_t>(firstLength));
        if (!equalsIgnoringAsciiCase(entry, name)) continue;
        std::size_t length = secondLength < 0 ? 0 : static_cast<std::size_t>(secondLength);
        length = std::min(length, second.size() - 1);
        if (!attributes) return std::string(reinterpret_cast<const char*>(second.data()), length);
        // Driver attributes come as "key=value" texts, each ended by a NUL.
        std::string_view list(reinterpret_cast<const char*>(second.data()), second.size());
        while (!list.empty() && list.front() != '\0') {
            const std::size_t end = std::min(list.find('\0'), list.size());
            const std::string_view attribute = list.substr(0, end);
            const std::size_t equals = attribute.find('=');
            if (equals != std::string_view::npos && equalsIgnoringAsciiCase(attribute.substr(0, equals), "Driver")) {
                return std::string(attribute.substr(equals + 1));
            }
            list.remove_prefix(std::min(end + 1, list.size()));
        }
        return {};
    }
}

// Whether the string's driver (DRIVER=, or the driver of its DSN=) is the SQLite3 ODBC
// driver: its library, as the driver manager lists it, is libsqlite3odbc.
bool usesSqliteDriver(SQLHENV environment, const std::string& connectionString) {
    // Of DRIVER and DSN the first one written counts, as for the driver manager.
    const ConnectionStringParts parts = parseConnectionString(connectionString);
    const std::string driver =
        parts.dataSource.empty() ? parts.driver : lookUp(environment, SQLDataSources, parts.dataSource, false);
    if (driver.empty()) return false;
    if (driver.find('/') != std::string::npos) return isSqliteDriverLibrary(driver);
    const std::string library = lookUp(environment, SQLDrivers, driver, true);
    return isSqliteDriverLibrary(library.empty() ? driver : library);
}

}  // namespace

OdbcConnection::Native::~Native() {
    if (!connected) return;
    // A driver may wait for the server's answer to its goodbye: on a frozen server, the
    // watch cuts that short too (there is no statement to cancel, so the sockets go).
    const auto disconnect = [this] { return SQLDisconnect(connection.get()); };
    const auto noCancel = [] {};
    if (!SQL_SUCCEEDED(watch->watched(disconnect, noCancel))) {
        // A transaction left open keeps the driver from letting go; nothing is written
        // through this connection, so rolling back loses nothing.
        watch->watched([this] { return SQLEndTran(SQL_HANDLE_DBC, connection.get(), SQL_ROLLBACK); }, noCancel);
        watch->watched(disconnect, noCancel);
    }
}

OdbcConnection::OdbcConnection() = default;

OdbcConnection::OdbcConnection(std::string connectionString) : connectionString_(std::move(connectionString)) {}

OdbcConnection::~OdbcConnection() { close(); }

void OdbcConnection::setConnectionString(std::string connectionString) {
    close();
    connectionString_ = std::move(connectionString);
}

void OdbcConnection::open() {
    if (isOpen()) return;
    auto native = std::make_unique<Native>();
    native->environment = OdbcHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    odbcCheck(SQLSetEnvAttr(native->environment.get(), SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0),
              native->environment, "to accept ODBC 3");
    native->connection = OdbcHandle(SQL_HANDLE_DBC, native->environment.get());
    // A driver without a login time-out (a file database) refuses the attribute; that is no
    // reason not to connect.
    SQLSetConnectAttr(native->connection.get(), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);

    const bool sqlite = usesSqliteDriver(native->environment.get(), connectionString_);
    std::string text = sqlite ? withSqliteDriverOptions(connectionString_) : connectionString_;
    const std::vector<SocketIdentity> socketsBefore = openSockets();
    // A server that accepts the connection and then hangs would keep a request to end the
    // program waiting for the login time-out; there is no statement to cancel yet, so the
    // watch cuts the new sockets.
    PeerCallWatch connecting(socketsBefore);
    const SQLRETURN rc = connecting.watched(
        [&] {
            return SQLDriverConnect(native->connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                    nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        },
        [] {});
    if (!SQL_SUCCEEDED(rc) && connecting.ending() == PeerCallWatch::Ending::Terminated) throw Interrupted();
    if (!SQL_SUCCEEDED(rc)) {
        OdbcError failure = odbcErrorOf(native->connection, "The ODBC driver could not connect and gave no reason.");
        if (!sqlite) throw failure;
        throw OdbcError(explainSqliteConnectFailure(connectionString_, failure.what()), failure.diagnostics());
    }
    // Made before the connection counts as made: the goodbye in ~Native goes through it.
    native->watch = std::make_unique<PeerCallWatch>(PeerSockets::openedSince(socketsBefore), noAnswerLimit_);
    native->connected = true;
    native->valuesInText = sqlite;
    native_ = std::move(native);
}

void OdbcConnection::close() noexcept { native_.reset(); }

bool OdbcConnection::isOpen() const { return native_ != nullptr; }

void OdbcConnection::setNoAnswerLimit(std::chrono::seconds limit, std::string whereSet) {
    noAnswerLimit_ = limit;
    noAnswerSetting_ = std::move(whereSet);
    if (native_) native_->watch->setNoAnswerLimit(limit);
}

std::string OdbcConnection::noAnswerMessage() const {
    std::string message = "BioStar did not answer within " + std::to_string(noAnswerLimit_.count()) + " seconds";
    if (!noAnswerSetting_.empty()) message += " (the time is set by " + noAnswerSetting_ + ")";
    return message + ".";
}

OdbcConnection::Native& OdbcConnection::native() {
    if (!native_) throw std::logic_error("The BioStar connection is not open.");
    return *native_;
}

}  // namespace platform
