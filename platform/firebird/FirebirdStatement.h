#pragma once
// A statement prepared once and executed many times, with named parameters (":NAME" in
// the text) set as text or as date before each execution. A parameter keeps its value from
// one execution to the next until it is set again; one never set is NULL. Text goes to
// Firebird as the bytes given, blanks and 8-bit bytes kept. The statement belongs to the
// database it was prepared on and is freed when that database closes.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class FirebirdDatabase;

enum class ParameterKind { Text, Date };

struct ParameterSpec {
    std::string name;  // without the colon, matched exactly
    ParameterKind kind = ParameterKind::Text;
};

class FirebirdStatement {
public:
    // Prepares the lines joined with line breaks; throws FirebirdError with Firebird's text,
    // or when the text uses a parameter that is not declared or a declared one goes unused.
    FirebirdStatement(FirebirdDatabase& database, const std::vector<std::string>& lines,
                      std::vector<ParameterSpec> parameters);
    ~FirebirdStatement();
    FirebirdStatement(const FirebirdStatement&) = delete;
    FirebirdStatement& operator=(const FirebirdStatement&) = delete;

    // A name that was not declared, or declared with the other kind, throws FirebirdError.
    void setText(const std::string& name, const std::string& value);
    void setDate(const std::string& name, std::chrono::year_month_day date);

    // Runs the statement in the open transaction, or in one of its own committed at once.
    void execute();
    // Runs a query the same way and tells whether it gives at least one row; the rows
    // themselves are not read. A statement that is not a query throws FirebirdError.
    bool findsRow();
    bool isPrepared() const;

    // The text parameters whose values, as now set, are longer in bytes than the places they
    // go to take: after Firebird refused a value as too long, which parameter it was (its
    // own message says only that a string was cut).
    std::vector<std::string> parametersLongerThanDeclared() const;

private:
    friend class FirebirdDatabase;
    struct State;  // the client's statement handle, descriptor areas and the parameters' values

    // Called by the database before it detaches: frees the statement and forgets the
    // database. A statement the server cannot free any more is let go all the same.
    void release() noexcept;
    std::size_t indexOf(const std::string& name, ParameterKind kind) const;
    // Points the input descriptor at the values as now set.
    void bindValues();

    FirebirdDatabase* database_;
    std::vector<ParameterSpec> parameters_;
    std::unique_ptr<State> state_;
};

}  // namespace platform
