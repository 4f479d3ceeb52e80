#include "platform/odbc/OdbcConnection.h"

#include "platform/odbc/OdbcError.h"

#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>

namespace platform {

OdbcConnection::OdbcConnection() = default;

OdbcConnection::OdbcConnection(std::string connectionString) : connectionString_(std::move(connectionString)) {}

OdbcConnection::~OdbcConnection() { close(); }

void OdbcConnection::setConnectionString(std::string connectionString) {
    close();
    connectionString_ = std::move(connectionString);
}

void OdbcConnection::open() {
    if (isOpen()) return;
    try {
        soci::connection_parameters parameters(*soci::factory_odbc(), connectionString_);
        // SQL_DRIVER_NOPROMPT: a string that lacks something fails instead of prompting.
        parameters.set_option(soci::odbc_option_driver_complete, "0");
        auto session = std::make_unique<soci::session>();
        session->open(parameters);
        session_ = std::move(session);
    } catch (...) {
        rethrowAsOdbcError();
    }
}

void OdbcConnection::close() noexcept {
    if (!session_) return;
    try {
        session_->close();
    } catch (...) {
        // A connection that fails to close cleanly is gone all the same.
    }
    session_.reset();
}

bool OdbcConnection::isOpen() const { return session_ != nullptr; }

soci::session& OdbcConnection::session() {
    if (!session_) throw OdbcError("Connection is not open");
    return *session_;
}

}  // namespace platform
