#include "platform/odbc/OdbcConnection.h"

#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcNative.h"
#include "platform/odbc/SqliteDriver.h"

namespace platform {

namespace {

// What a server that does not answer may take before the connection fails.
constexpr SQLULEN kLoginTimeoutSeconds = 30;

}  // namespace

OdbcConnection::Native::~Native() {
    if (!connected) return;
    if (!SQL_SUCCEEDED(SQLDisconnect(connection.get()))) {
        // A transaction left open keeps the driver from letting go; nothing is written
        // through this connection, so rolling back loses nothing.
        SQLEndTran(SQL_HANDLE_DBC, connection.get(), SQL_ROLLBACK);
        SQLDisconnect(connection.get());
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
    const SQLRETURN rc = SQLDriverConnect(native->connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        std::string message = odbcDiagnostics(native->connection);
        if (message.empty()) message = "The ODBC driver could not connect and gave no reason.";
        if (sqlite) message = explainSqliteConnectFailure(connectionString_, std::move(message));
        throw OdbcError(message);
    }
    native->connected = true;
    native->valuesInText = sqlite;
    native_ = std::move(native);
}

void OdbcConnection::close() noexcept { native_.reset(); }

bool OdbcConnection::isOpen() const { return native_ != nullptr; }

OdbcConnection::Native& OdbcConnection::native() {
    if (!native_) throw OdbcError("Connection is not open");
    return *native_;
}

}  // namespace platform
