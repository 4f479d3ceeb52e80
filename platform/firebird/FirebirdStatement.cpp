#include "platform/firebird/FirebirdStatement.h"

#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

namespace platform {

FirebirdStatement::FirebirdStatement(FirebirdDatabase& database, const std::vector<std::string>& lines,
                                     std::vector<ParameterSpec> parameters)
    : database_(&database), parameters_(std::move(parameters)) {
    std::string sql;
    for (const auto& line : lines) {
        sql += line;
        sql += '\n';
    }
    try {
        auto statement = std::make_unique<soci::statement>(database.session());
        for (const auto& parameter : parameters_) {
            if (parameter.kind == ParameterKind::Text) {
                slots_.push_back(texts_.size());
                texts_.emplace_back();
                statement->exchange(soci::use(texts_.back(), parameter.name));
            } else {
                slots_.push_back(dates_.size());
                std::tm empty{};
                empty.tm_year = 100;
                empty.tm_mday = 1;
                dates_.push_back(empty);
                statement->exchange(soci::use(dates_.back(), parameter.name));
            }
        }
        statement->alloc();
        statement_ = std::move(statement);
        database.attach(this);
        // Preparing needs a transaction; outside the caller's, a read committed one of its own.
        database.withTransaction([&] {
            statement_->prepare(sql);
            statement_->define_and_bind();
        });
    } catch (...) {
        if (statement_) {
            database.detach(this);
            release(database.isAlive());
        }
        rethrowAsFirebirdError();
    }
}

FirebirdStatement::~FirebirdStatement() {
    if (!database_) return;
    database_->detach(this);
    release(database_->isAlive());
}

void FirebirdStatement::release(bool connectionAlive) noexcept {
    database_ = nullptr;
    if (!statement_) return;
    if (connectionAlive) {
        try {
            statement_->clean_up();
            statement_.reset();
            return;
        } catch (...) {}
    }
    // A statement whose clean-up cannot reach the server would throw again from its
    // destructor and end the process: let it go instead.
    (void)statement_.release();
}

std::size_t FirebirdStatement::indexOf(const std::string& name, ParameterKind kind) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].name == name) {
            if (parameters_[i].kind != kind) throw FirebirdError("Parameter " + name + " has another type.");
            return slots_[i];
        }
    }
    throw FirebirdError("Parameter " + name + " not found.");
}

void FirebirdStatement::setText(const std::string& name, const std::string& value) {
    texts_[indexOf(name, ParameterKind::Text)] = value;
}

void FirebirdStatement::setDate(const std::string& name, std::chrono::year_month_day date) {
    std::tm& tm = dates_[indexOf(name, ParameterKind::Date)];
    tm = std::tm{};
    tm.tm_year = static_cast<int>(date.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
}

void FirebirdStatement::execute() {
    if (!statement_ || !database_) throw FirebirdError("The statement is not prepared.");
    database_->withTransaction([&] {
        try {
            statement_->execute(true);
        } catch (...) {
            rethrowAsFirebirdError();
        }
    });
}

}  // namespace platform
