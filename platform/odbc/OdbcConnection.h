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
// driver dialog, and a server that does not answer fails after 30 seconds. The same code
// reaches a SQLite file, MariaDB, or SQL Server through FreeTDS or Microsoft's driver. A
// SQLite file that does not exist is never created: the failure names it.
//
// A statement or fetch in progress ends within a few seconds of a request to end the program
// (it then throws platform::Interrupted), and, with setNoAnswerLimit(), when the server has
// given no answer for that long (it then throws OdbcError saying so), also when the server
// is frozen: see PeerCallWatch.h.
#include <chrono>
#include <memory>
#include <string>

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

    // Opens the connection unless it is open; throws OdbcError with the driver's message, or
    // platform::Interrupted when a request to end the program cut a hanging connect short.
    void open();
    // Closes the connection if it is open; never throws.
    void close() noexcept;
    bool isOpen() const;

    // How long a statement or fetch may go without an answer from the server before it is
    // given up (0: as long as it takes, the default); whereSet names the setting for the
    // message ("\"Answer Timeout\" of [BioStar] in /opt/clockferry/Clockferry.INI").
    // Takes effect at once, also on an open connection.
    void setNoAnswerLimit(std::chrono::seconds limit, std::string whereSet);
    std::chrono::seconds noAnswerLimit() const { return noAnswerLimit_; }
    // The failure a call given up for want of an answer throws.
    std::string noAnswerMessage() const;

    // The ODBC handles and what is known of the driver; defined in OdbcNative.h.
    struct Native;

private:
    friend class OdbcQuery;
    // The open connection, for the queries on it; throws OdbcError when closed.
    Native& native();

    std::string connectionString_;
    std::chrono::seconds noAnswerLimit_{0};
    std::string noAnswerSetting_;
    std::unique_ptr<Native> native_;
};

}  // namespace platform
