/*
 * Turns statement text with named parameters into a prepared Firebird statement and runs it with
 * the values set so far. The constructor replaces each name with a marker, maps markers to
 * declared parameters, prepares the text and records what Firebird says of each place. The setters
 * only fill value slots; execute and findsRow point the input descriptor at those slots just
 * before each run, inside withTransaction. The database keeps a link to each statement, and
 * release cuts it from either side, after which running the statement throws.
 */
#include "platform/firebird/FirebirdStatement.h"

#include "platform/firebird/FirebirdClient.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace platform {

namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNamePart(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// The text Firebird prepares, with a "?" marker in place of each ":NAME", and the names in
// the markers' order. A colon inside a quoted literal ('...'), a quoted name ("...") or a
// comment is text, not a parameter.
struct MarkedText {
    std::string sql;
    std::vector<std::string> names;
};

// Each pass takes one piece starting at i, either a whole literal, quoted name, comment, parameter
// or a single character, and copies it unless it is a parameter. For example "A = :X1 OR B = ':Y'"
// becomes "A = ? OR B = ':Y'" with the one name X1. A name used twice gives two markers and
// appears twice in names.
MarkedText markParameters(const std::string& text) {
    MarkedText marked;
    marked.sql.reserve(text.size());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const char c = text[i];
        std::size_t end = i + 1;
        if (c == '\'' || c == '"') {
            // Up to the closing quote; a doubled quote stands for one inside.
            while (end < size && !(text[end] == c && (end + 1 >= size || text[end + 1] != c))) {
                // In 'it''s' the two middle quotes are stepped over together, so the scan stops at
                // the last one.
                end += text[end] == c ? 2 : 1;
            }
            // An unclosed quote has already run to the end of the text; the limit keeps end from
            // passing it.
            end = std::min(end + 1, size);
        } else if (c == '-' && i + 1 < size && text[i + 1] == '-') {
            // The line break itself is left for the next pass. A comment on the last line has
            // none, and npos is then cut down to size.
            end = std::min(text.find('\n', i), size);
        } else if (c == '/' && i + 1 < size && text[i + 1] == '*') {
            const std::size_t close = text.find("*/", i + 2);
            end = close == std::string::npos ? size : close + 2;
        } else if (c == ':' && i + 1 < size && isNameStart(text[i + 1])) {
            end = i + 1;
            while (end < size && isNamePart(text[end])) ++end;
            // The name goes without its colon, to compare equal with ParameterSpec::name. A colon
            // not followed by a letter or underscore never gets here and is copied as text.
            marked.names.push_back(text.substr(i + 1, end - i - 1));
            marked.sql += '?';
            i = end;
            continue;
        }
        marked.sql.append(text, i, end - i);
        i = end;
    }
    return marked;
}

bool isText(const XSQLVAR& variable) {
    // The lowest bit of sqltype only says whether NULL is allowed, so it is cleared before
    // comparing.
    const int type = variable.sqltype & ~1;
    return type == SQL_TEXT || type == SQL_VARYING;
}

// The answer is one item byte, a two-byte length and then the value: with a length of 4, the type
// is read from bytes 3 to 6. An answer that starts with another item gives 0, which the
// constructor treats as not a query.
int statementType(isc_stmt_handle& handle) {
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_sql_stmt_type};
    char answer[16] = {};
    if (isc_dsql_sql_info(status, &handle, sizeof items, items, sizeof answer, answer)) throwStatus(status);
    if (answer[0] != isc_info_sql_stmt_type) return 0;
    const auto length = static_cast<short>(isc_vax_integer(answer + 1, 2));
    return static_cast<int>(isc_vax_integer(answer + 3, length));
}

}  // namespace

struct FirebirdStatement::State {
    // Zero means no statement; isPrepared, execute, findsRow and release all go by it.
    isc_stmt_handle handle = 0;
    SqlDescriptor input;
    SqlDescriptor output;
    ColumnBuffers outputBuffers;
    // For each "?" marker, in order, the declared parameter it stands for.
    std::vector<std::size_t> markers;
    // For each marker, the character set Firebird expects text in there (0 when the place
    // takes something other than text, which Firebird then converts the text to).
    std::vector<short> characterSets;
    // For each marker, the most bytes its place takes as text (0 when it takes no text), as
    // Firebird described it before the marker was given the value's own length.
    std::vector<short> declaredLengths;
    // For each declared parameter, its value as Firebird reads it; NULL until set.
    struct Value {
        std::string text;
        ISC_DATE date = 0;
        // Firebird reads -1 as NULL and 0 as a value present; the setters change it to 0.
        short indicator = -1;
    };
    // Sized once in the constructor. bindValues hands out addresses inside these elements, so the
    // vector must not grow between binding and running.
    std::vector<Value> values;
    bool opensCursor = false;  // a query: executing it opens a cursor, closed at once
    bool returnsRow = false;   // a procedure or a RETURNING clause: one row comes back
};

FirebirdStatement::FirebirdStatement(FirebirdDatabase& database, const std::vector<std::string>& lines,
                                     std::vector<ParameterSpec> parameters)
    : database_(&database), parameters_(std::move(parameters)), state_(std::make_unique<State>()) {
    std::string text;
    for (const auto& line : lines) {
        // The line break keeps a "--" comment at the end of one line from swallowing the next.
        text += line;
        text += '\n';
    }
    MarkedText marked = markParameters(text);
    std::vector<bool> used(parameters_.size(), false);
    for (const std::string& name : marked.names) {
        const auto found = std::find_if(parameters_.begin(), parameters_.end(),
                                        [&](const ParameterSpec& declared) { return declared.name == name; });
        if (found == parameters_.end()) {
            throw FirebirdError("The statement uses the parameter :" + name + ", which is not declared.");
        }
        const auto index = static_cast<std::size_t>(found - parameters_.begin());
        used[index] = true;
        // Two markers of the same name store the same index and so share one value: with
        // parameters A and B, the text ":B, :A, :B" gives 1, 0, 1.
        state_->markers.push_back(index);
    }
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (!used[i]) throw FirebirdError("The parameter " + parameters_[i].name + " is not used by the statement.");
    }
    // The descriptor counts its places in a short, and the cast given to input.reserve below
    // relies on this limit.
    if (state_->markers.size() > static_cast<std::size_t>(std::numeric_limits<short>::max())) {
        throw FirebirdError("The statement has more parameters than Firebird can take.");
    }
    state_->values.resize(parameters_.size());

    FirebirdDatabase::Handles& handles = database.openHandles();
    ISC_STATUS_ARRAY status{};
    if (isc_dsql_allocate_statement(status, &handles.attachment, &state_->handle)) throwStatus(status);
    // From here the database knows this statement. A constructor that throws gets no destructor
    // call, so the catch block below must undo both the registration and the handle.
    database.attach(this);
    try {
        // Preparing needs a transaction; outside the caller's, a read committed one of its own.
        database.withTransaction([&] {
            State& state = *state_;
            // The length 0 tells Firebird that the text ends at its zero byte. The same call
            // describes the output columns as far as the descriptor has room.
            if (database.watched([&] {
                    return isc_dsql_prepare(status, &handles.transaction, &state.handle, 0, marked.sql.c_str(),
                                            SQL_DIALECT_V6, state.output.get());
                })) {
                throwStatus(status);
            }
            // The count is the number of columns the statement has, even when fewer fitted. The
            // descriptor is then enlarged and filled again, since the first description was
            // incomplete.
            if (state.output.count() > state.output.capacity()) {
                state.output.reserve(state.output.count());
                if (isc_dsql_describe(status, &state.handle, SQLDA_VERSION1, state.output.get())) throwStatus(status);
            }
            state.input.reserve(static_cast<short>(state.markers.size()));
            if (isc_dsql_describe_bind(status, &state.handle, SQLDA_VERSION1, state.input.get())) throwStatus(status);
            // A safeguard for the marker scan: if Firebird sees a different number of parameters,
            // values would go to the wrong places.
            if (static_cast<std::size_t>(state.input.count()) != state.markers.size()) {
                throw FirebirdError("Firebird counts " + std::to_string(state.input.count()) +
                                    " parameters in the statement where " + std::to_string(state.markers.size()) +
                                    " were marked.");
            }
            // Must happen before the first bindValues, which overwrites the type, subtype and
            // length Firebird has just described.
            for (std::size_t i = 0; i < state.markers.size(); ++i) {
                const XSQLVAR& place = state.input[static_cast<int>(i)];
                state.characterSets.push_back(isText(place) ? place.sqlsubtype : 0);
                state.declaredLengths.push_back(isText(place) ? place.sqllen : 0);
            }
            const int type = statementType(state.handle);
            state.opensCursor = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
            // Output columns without a cursor mean that the single row comes back from the
            // execution itself, which then needs execute2.
            state.returnsRow = !state.opensCursor && state.output.count() > 0;
            // Fetching and execute2 write into the output descriptor, so its columns need memory
            // even though the values are not used here.
            if (state.output.count() > 0) state.outputBuffers.bind(state.output);
        });
    } catch (...) {
        database.detach(this);
        release();
        throw;
    }
}

FirebirdStatement::~FirebirdStatement() {
    if (database_) database_->detach(this);
    release();
}

bool FirebirdStatement::isPrepared() const { return state_->handle != 0; }

// May run twice, first from the closing database and later from the destructor: with database_
// null and the handle 0, the second run does nothing.
void FirebirdStatement::release() noexcept {
    database_ = nullptr;
    if (state_->handle == 0) return;
    ISC_STATUS_ARRAY status{};
    // On a connection that broke the server cannot free it; the handle is let go all the same.
    (void)isc_dsql_free_statement(status, &state_->handle, DSQL_drop);
    state_->handle = 0;
}

std::size_t FirebirdStatement::indexOf(const std::string& name, ParameterKind kind) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].name == name) {
            if (parameters_[i].kind != kind) throw FirebirdError("Parameter " + name + " has another type.");
            return i;
        }
    }
    throw FirebirdError("Parameter " + name + " not found.");
}

void FirebirdStatement::setText(const std::string& name, const std::string& value) {
    State::Value& slot = state_->values[indexOf(name, ParameterKind::Text)];
    // Firebird counts a text parameter's length in a signed 16-bit number.
    if (value.size() > static_cast<std::size_t>(std::numeric_limits<short>::max())) {
        throw FirebirdError("The value of parameter " + name + " is longer than " +
                            std::to_string(std::numeric_limits<short>::max()) + " bytes.");
    }
    slot.text = value;
    slot.indicator = 0;
}

void FirebirdStatement::setDate(const std::string& name, std::chrono::year_month_day date) {
    State::Value& slot = state_->values[indexOf(name, ParameterKind::Date)];
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: 5 March 2024 becomes 124, 2 and 5.
    tm.tm_year = static_cast<int>(date.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    isc_encode_sql_date(&tm, &slot.date);
    slot.indicator = 0;
}

std::vector<std::string> FirebirdStatement::parametersLongerThanDeclared() const {
    std::vector<std::string> names;
    const State& state = *state_;
    for (std::size_t i = 0; i < state.markers.size(); ++i) {
        const ParameterSpec& parameter = parameters_[state.markers[i]];
        const State::Value& value = state.values[state.markers[i]];
        // Compares bytes, not characters. With a declared length of 10, a 12-byte text is reported
        // and a 10-byte one is not; NULL and places that take no text are passed over.
        const bool tooLong = parameter.kind == ParameterKind::Text && value.indicator == 0 &&
                             state.declaredLengths[i] > 0 &&
                             value.text.size() > static_cast<std::size_t>(state.declaredLengths[i]);
        // A parameter with several markers may be too long for more than one of them but is named
        // once.
        if (tooLong && std::find(names.begin(), names.end(), parameter.name) == names.end()) {
            names.push_back(parameter.name);
        }
    }
    return names;
}

// Repeated before each run because setText may move a text's bytes to another address and change
// its length. The descriptor holds only pointers, so the slots must stay unchanged until the call
// returns.
void FirebirdStatement::bindValues() {
    State& state = *state_;
    for (std::size_t i = 0; i < state.markers.size(); ++i) {
        XSQLVAR& place = state.input[static_cast<int>(i)];
        State::Value& value = state.values[state.markers[i]];
        place.sqlind = &value.indicator;
        // A date never set takes the text branch instead; its indicator of -1 makes it NULL, so
        // the empty text is not read.
        if (parameters_[state.markers[i]].kind == ParameterKind::Date && value.indicator == 0) {
            // The added 1 marks the place as nullable, without which Firebird would not look at
            // the indicator.
            place.sqltype = SQL_TYPE_DATE | 1;
            place.sqlsubtype = 0;
            place.sqllen = sizeof(ISC_DATE);
            place.sqldata = reinterpret_cast<ISC_SCHAR*>(&value.date);
        } else {
            // The text's own bytes and length: nothing is cut at a zero byte or trimmed.
            place.sqltype = SQL_TEXT | 1;
            place.sqlsubtype = state.characterSets[i];
            place.sqllen = static_cast<ISC_SHORT>(value.text.size());
            place.sqldata = value.text.data();
        }
    }
}

void FirebirdStatement::execute() {
    if (!database_ || state_->handle == 0) throw FirebirdError("The statement is not prepared.");
    State& state = *state_;
    bindValues();
    database_->withTransaction([&] {
        FirebirdDatabase::Handles& handles = database_->openHandles();
        ISC_STATUS_ARRAY status{};
        XSQLDA* input = state.markers.empty() ? nullptr : state.input.get();
        // The returned row lands in the output buffers and is dropped; no cursor is left to close.
        if (state.returnsRow) {
            if (database_->watched([&] {
                    return isc_dsql_execute2(status, &handles.transaction, &state.handle, SQLDA_VERSION1, input,
                                             state.output.get());
                })) {
                throwStatus(status);
            }
            return;
        }
        if (database_->watched(
                [&] { return isc_dsql_execute(status, &handles.transaction, &state.handle, SQLDA_VERSION1, input); })) {
            throwStatus(status);
        }
        // A query's cursor would otherwise stay open and make the next execution fail. DSQL_close
        // keeps the statement prepared, unlike DSQL_drop in release.
        if (state.opensCursor && isc_dsql_free_statement(status, &state.handle, DSQL_close)) throwStatus(status);
    });
}

bool FirebirdStatement::findsRow() {
    if (!database_ || state_->handle == 0) throw FirebirdError("The statement is not prepared.");
    State& state = *state_;
    // Checked before anything runs, so a statement that changes data is not carried out by
    // mistake.
    if (!state.opensCursor) throw FirebirdError("The statement is not a query.");
    bindValues();
    bool found = false;
    database_->withTransaction([&] {
        FirebirdDatabase::Handles& handles = database_->openHandles();
        ISC_STATUS_ARRAY status{};
        XSQLDA* input = state.markers.empty() ? nullptr : state.input.get();
        if (database_->watched(
                [&] { return isc_dsql_execute(status, &handles.transaction, &state.handle, SQLDA_VERSION1, input); })) {
            throwStatus(status);
        }
        // The cursor is closed however the fetch ends, so that the next execution can open it.
        const long fetched = database_->watched(
            [&] { return isc_dsql_fetch(status, &state.handle, SQLDA_VERSION1, state.output.get()); });
        // Closing gets its own status vector, so that it cannot overwrite the error of a failed
        // fetch.
        ISC_STATUS_ARRAY closing{};
        const bool closed = isc_dsql_free_statement(closing, &state.handle, DSQL_close) == 0;
        // A fetch gives 0 for a row and 100 for no more rows; anything else is an error, and it is
        // reported ahead of a failed close.
        if (fetched != 0 && fetched != 100) throwStatus(status);
        if (!closed) throwStatus(closing);
        found = fetched == 0;
    });
    return found;
}

}  // namespace platform
