#pragma once
// A statement prepared once and executed many times, with named parameters (":NAME" in
// the text) set as text or as date before each execution. The statement belongs to the
// database it was prepared on and is let go when that database closes.
#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace soci {
class statement;
}

namespace platform {

class FirebirdDatabase;

enum class ParameterKind { Text, Date };

struct ParameterSpec {
    std::string name;  // without the colon, matched exactly
    ParameterKind kind = ParameterKind::Text;
};

class FirebirdStatement {
public:
    // Prepares the lines joined with line breaks; throws FirebirdError with Firebird's text.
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
    bool isPrepared() const { return statement_ != nullptr; }

private:
    friend class FirebirdDatabase;
    // Called by the database before it detaches: frees the statement on the server when the
    // connection is alive, otherwise lets it go without a word to the server.
    void release(bool connectionAlive) noexcept;
    std::size_t indexOf(const std::string& name, ParameterKind kind) const;

    FirebirdDatabase* database_;
    std::vector<ParameterSpec> parameters_;
    std::deque<std::string> texts_;  // stable addresses: the library keeps references
    std::deque<std::tm> dates_;
    std::vector<std::size_t> slots_;  // parameter index -> its place in texts_ or dates_
    std::unique_ptr<soci::statement> statement_;
};

}  // namespace platform
