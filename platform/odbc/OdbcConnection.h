#pragma once
// The BioStar connection: an ODBC connection string, opened and closed on demand.
//
// Usage:
//   platform::OdbcConnection connection("Driver=SQLite3;Database=/path/BioStar.db;");
//   connection.open();                 // throws platform::OdbcError with the driver's text
//   platform::OdbcQuery query(connection);
//   ...
//   connection.close();                // also when it was never opened
//
// The connection never prompts: a string that lacks something fails instead of opening a
// driver dialog. The same code reaches SQL Server through FreeTDS or Microsoft's driver.
#include <memory>
#include <string>

namespace soci {
class session;
}

namespace platform {

class OdbcConnection {
public:
    OdbcConnection();
    explicit OdbcConnection(std::string connectionString);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Setting a new string closes an open connection first.
    void setConnectionString(std::string connectionString);
    const std::string& connectionString() const { return connectionString_; }

    // Opens the connection unless it is open; throws OdbcError with the driver's message.
    void open();
    // Closes the connection if it is open; never throws.
    void close() noexcept;
    bool isOpen() const;

private:
    friend class OdbcQuery;
    // The open session, for the queries on this connection; throws OdbcError when closed.
    soci::session& session();

    std::string connectionString_;
    std::unique_ptr<soci::session> session_;
};

}  // namespace platform
