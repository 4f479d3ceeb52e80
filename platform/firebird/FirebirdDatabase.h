#pragma once
// One connection to a Firebird database, with explicit transactions.
//
// It speaks Firebird's ISC API (ibase.h, libfbclient) rather than Firebird 3's object
// interfaces: a plain C API with integer handles and a status vector, declared in C
// headers (ibase.h, iberror.h) that Debian's firebird-dev ships. The same calls work
// against a 2.5, 3 or 4 client and are what the Windows fbclient.dll exports, so a site's
// older client serves as well. The object interfaces need a 3.0 client and
// reference-counted objects released one by one; they would be slightly simpler to load
// at run time (one entry point rather than a few dozen C functions looked up by name),
// which the ISC API's reach outweighs.
//
// Usage:
//   platform::FirebirdDatabase db;
//   db.open({.service = "/data/HOURWISE.FDB", .user = "SYSDBA", .password = platform::Secret(std::move(plain))});
//   platform::FirebirdStatement insert(db, {"INSERT INTO DEPARTMENTS (CODE, DESCRIPTION)",
//                                           "VALUES (:CODE, :DESCRIPTION)"},
//                                      {{"CODE", ParameterKind::Text}, {"DESCRIPTION", ParameterKind::Text}});
//   insert.setText("CODE", "3"); insert.setText("DESCRIPTION", "SALES");
//   db.startTransaction();
//   try { insert.execute(); db.commit(); } catch (const platform::FirebirdError&) { db.rollback(); }
//   db.close();
//
// Firebird runs every statement in a transaction. Every transaction here is read committed
// (it sees what other connections have committed, and a row another connection holds
// uncommitted makes it wait up to a minute), started by startTransaction() or, for a
// statement run or prepared outside one, started and committed around that statement
// alone. close() rolls back whatever is still open.
//
// A local database file is watched while it is open: the engine keeps writing into its
// own open file and its cache, so a file removed, replaced or cut short under it would take
// every later commit with it without a word. After each commit the file at the path must
// still be the one attached and no shorter than before, or commit() throws FirebirdError
// saying so.
//
// A connection that broke (server gone, database shut down) is let go at close(): what
// cannot be rolled back, freed or detached is forgotten rather than retried, so closing
// never waits on a server that cannot answer.
//
// A statement, a prepare or a commit in progress ends within a few seconds of a request to
// end the program, also when the server is frozen: it throws platform::Interrupted (see
// PeerCallWatch.h), and the caller rolls back as for any failure.
#include "platform/PeerCallWatch.h"
#include "platform/firebird/FirebirdLocation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class FirebirdStatement;

class FirebirdDatabase {
public:
    FirebirdDatabase();
    ~FirebirdDatabase();
    FirebirdDatabase(const FirebirdDatabase&) = delete;
    FirebirdDatabase& operator=(const FirebirdDatabase&) = delete;

    // Creates an empty local database file (8 KB pages, character set NONE, so that 8-bit
    // text is kept byte for byte) through the embedded engine; throws FirebirdError.
    static void create(const std::string& path);

    // Attaches; an open connection is closed first. Throws FirebirdError with Firebird's text,
    // or naming the field (never its value) when a user name, password or character set is
    // longer than the 255 bytes Firebird can take; platform::Interrupted when a request to end
    // the program cut a hanging attach short.
    void open(const FirebirdLocation& location);
    // Rolls back an open transaction, frees the statements and detaches; never throws.
    void close() noexcept;
    bool isOpen() const;
    // Asks the server; false when closed or when the connection broke.
    bool isAlive() const noexcept;
    // Makes the call this connection is blocked in (a statement waiting for a row lock, a
    // long query) fail with FirebirdError. Meant to be called from another thread; does
    // nothing when the connection is not open.
    void cancelOperation() noexcept;

    // Starts a read committed transaction; one already open is kept.
    void startTransaction();
    // Starts a read committed transaction that can only read: the server refuses any write
    // in it, so that a look that must change nothing cannot. One already open is kept.
    void startReadOnlyTransaction();
    // Commits, then checks a local file as told above.
    void commit();
    void rollback();
    bool inTransaction() const noexcept;

    // Runs one statement without parameters (schema scripts, user administration).
    void executeDirect(const std::string& sql);
    // The first column of the first row as text (NULL or no row as empty), for checks and tests.
    std::string queryText(const std::string& sql);
    // Every row of a query, each value as text: dates as "YYYY-MM-DD", numbers in decimal,
    // text as stored (blanks kept), NULL as nothing. For checks and tests.
    std::vector<std::vector<std::optional<std::string>>> queryRows(const std::string& sql);

private:
    friend class FirebirdStatement;
    struct Handles;  // the client's handles, known inside platform/firebird only

    // The handles of the open connection; throws FirebirdError when closed.
    Handles& openHandles();
    void attach(FirebirdStatement* statement);
    void detach(FirebirdStatement* statement) noexcept;
    // Runs work inside the open transaction, or inside one of its own that is committed
    // when work returns and rolled back when it throws.
    void withTransaction(const std::function<void()>& work);
    // Rolls back, and when even that fails lets go of the transaction; never throws.
    void abandonTransaction() noexcept;
    // Lets go of the transaction without a word to the server.
    void forgetTransaction() noexcept;
    void startTransactionWith(const char* parameters, int length);

    // Throws FirebirdError when the watched local file is gone, another file or shorter.
    void checkFile();

    // Runs one client call that may wait for the server (it returns the call's status, 0 when
    // it succeeded) under watch; a call that failed because it was cut short for a request to
    // end the program throws Interrupted instead of the client's error.
    long watched(const std::function<long()>& call);
    // The same for the calls that end a transaction or the connection, which run while a
    // run unwinds: cut short like any other, their failure is left to the caller as it is.
    long watchedAsIs(const std::function<long()>& call) noexcept;
    // Takes back a cancel that is still raised on the attachment.
    void clearRaisedCancel() noexcept;

    std::unique_ptr<Handles> handles_;
    std::unique_ptr<PeerCallWatch> watch_;
    struct WatchedFile {
        std::string path;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        unsigned long long size = 0;
    };
    std::optional<WatchedFile> file_;  // a local file found at open
    std::vector<FirebirdStatement*> statements_;
};

}  // namespace platform
