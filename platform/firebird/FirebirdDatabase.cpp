#include "platform/firebird/FirebirdDatabase.h"

#include "platform/firebird/EmbeddedLockFolder.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <algorithm>

namespace platform {

FirebirdDatabase::FirebirdDatabase() = default;

FirebirdDatabase::~FirebirdDatabase() { close(); }

void FirebirdDatabase::open(const FirebirdLocation& location) {
    close();
    useReachableLockFolder();
    const std::string text = firebirdConnectText(location);
    try {
        session_ = std::make_unique<soci::session>(soci::firebird, text);
    } catch (...) {
        session_.reset();
        rethrowAsFirebirdError();
    }
}

bool FirebirdDatabase::isAlive() const noexcept {
    if (!session_) return false;
    try {
        return session_->is_connected();
    } catch (...) {
        return false;
    }
}

void FirebirdDatabase::close() noexcept {
    if (!session_) return;
    bool alive = isAlive();
    if (alive) {
        try {
            session_->rollback();
        } catch (...) {
            alive = isAlive();
        }
    }
    for (FirebirdStatement* statement : statements_) statement->release(alive);
    statements_.clear();
    if (alive) {
        try {
            session_->close();
        } catch (...) {
            // A detach that fails is a connection that is gone all the same.
        }
        session_.reset();
    } else {
        // The library's session destructor would talk to a server that cannot answer and
        // end the process; the handful of bytes it holds is the lesser evil.
        (void)session_.release();
    }
}

soci::session& FirebirdDatabase::session() {
    if (!session_) throw FirebirdError("The database is not open.");
    return *session_;
}

void FirebirdDatabase::startTransaction() {
    try {
        session().begin();
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

void FirebirdDatabase::commit() {
    try {
        session().commit();
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

void FirebirdDatabase::rollback() {
    try {
        session().rollback();
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

void FirebirdDatabase::executeDirect(const std::string& sql) {
    try {
        session() << sql;
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

std::string FirebirdDatabase::queryText(const std::string& sql) {
    try {
        std::string value;
        soci::indicator indicator = soci::i_ok;
        session() << sql, soci::into(value, indicator);
        return indicator == soci::i_ok ? value : std::string();
    } catch (...) {
        rethrowAsFirebirdError();
    }
}

void FirebirdDatabase::attach(FirebirdStatement* statement) { statements_.push_back(statement); }

void FirebirdDatabase::detach(FirebirdStatement* statement) noexcept {
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement), statements_.end());
}

}  // namespace platform
