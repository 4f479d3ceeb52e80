#pragma once
// A statement blocked in Firebird, cancelled from another thread: one connection holds a
// row uncommitted, a second updates the same row and waits for the lock (up to the minute
// its transactions allow), and a third thread cancels the second connection as soon as a
// watching connection sees its statement running.
#include "platform/Termination.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>
#include <ibase.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace testing_support {

// holder takes a row lock that an update of db will wait for; the query that tells, from
// another attachment, when db's statement is running (waiting).
inline std::string holdTheRowItWillWaitFor(platform::FirebirdDatabase& db, platform::FirebirdDatabase& holder) {
    holder.executeDirect("INSERT INTO DEPARTMENTS (CODE) VALUES ('LOCK')");
    holder.startTransaction();
    holder.executeDirect("UPDATE DEPARTMENTS SET DESCRIPTION = 'HELD' WHERE CODE = 'LOCK'");
    const std::string attachment = db.queryText("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    const std::string running =
        "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID = " + attachment;
    return running;
}

// The databases are open on the same file, which holds DEPARTMENTS with no row 'LOCK'.
// Returns the error the blocked update ended with, nothing when it was not refused.
inline std::optional<platform::FirebirdError> cancelAWaitingUpdate(platform::FirebirdDatabase& db,
                                                                   platform::FirebirdDatabase& holder,
                                                                   platform::FirebirdDatabase& watcher) {
    const std::string running = holdTheRowItWillWaitFor(db, holder);
    std::atomic<bool> seenRunning{false};
    std::thread canceller([&] {
        seenRunning = waitFor([&] { return watcher.queryText(running) != "0"; }, std::chrono::seconds(30));
        db.cancelOperation();
    });
    std::optional<platform::FirebirdError> failure;
    db.startTransaction();
    try {
        db.executeDirect("UPDATE DEPARTMENTS SET DESCRIPTION = 'MINE' WHERE CODE = 'LOCK'");
    } catch (const platform::FirebirdError& e) {
        failure = e;
    }
    canceller.join();
    EXPECT_TRUE(seenRunning) << "the update was never seen running";
    db.rollback();
    holder.rollback();
    return failure;
}

// The same blocked update, with a request to end the program (SIGTERM to this process) in
// place of the cancel: what it ended with, and how long after the request.
struct InterruptedUpdate {
    bool interrupted = false;  // it threw platform::Interrupted
    std::string failure;       // what it threw otherwise
    double secondsAfterRequest = 0;
};

inline InterruptedUpdate interruptAWaitingUpdate(platform::FirebirdDatabase& db, platform::FirebirdDatabase& holder,
                                                 platform::FirebirdDatabase& watcher) {
    const std::string running = holdTheRowItWillWaitFor(db, holder);
    std::chrono::steady_clock::time_point asked{};
    std::thread requester([&] {
        EXPECT_TRUE(waitFor([&] { return watcher.queryText(running) != "0"; }, std::chrono::seconds(30)))
            << "the update was never seen running";
        asked = std::chrono::steady_clock::now();
        ::kill(::getpid(), SIGTERM);
    });
    InterruptedUpdate ending;
    db.startTransaction();
    try {
        db.executeDirect("UPDATE DEPARTMENTS SET DESCRIPTION = 'MINE' WHERE CODE = 'LOCK'");
    } catch (const platform::Interrupted&) {
        ending.interrupted = true;
    } catch (const std::exception& e) {
        ending.failure = e.what();
    }
    const auto ended = std::chrono::steady_clock::now();
    requester.join();
    ending.secondsAfterRequest = std::chrono::duration<double>(ended - asked).count();
    holder.rollback();
    return ending;
}

// What a cancelled call reports: Firebird's own code for it, and the connection stays usable.
inline void expectCancelled(platform::FirebirdDatabase& db, const std::optional<platform::FirebirdError>& failure) {
    ASSERT_TRUE(failure) << "the update went through although another transaction held the row";
    EXPECT_EQ(failure->code(), isc_cancelled) << failure->what();
    EXPECT_EQ(db.queryText("SELECT DESCRIPTION FROM DEPARTMENTS WHERE CODE = 'LOCK'"), "");
}

}  // namespace testing_support
