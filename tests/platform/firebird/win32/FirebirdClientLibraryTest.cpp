// Without fbclient.dll, reaching the attendance database fails as any unavailable database
// does, with a message that names the missing client, and the program goes on.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdLocation.h"
#include "tests/support/TempDir.h"

namespace {

constexpr long long kUnavailableDatabase = 335544375;  // isc_unavailable
const std::string kMissingClient = "The Firebird client (fbclient.dll) could not be loaded: ";

bool clientIsInstalled() {
    HMODULE client = LoadLibraryW(L"fbclient.dll");
    if (client) FreeLibrary(client);
    return client != nullptr;
}

platform::FirebirdLocation location(const std::string& service) {
    platform::FirebirdLocation where;
    where.service = service;
    where.user = "SYSDBA";
    where.password = platform::Secret(std::string("not used"));
    return where;
}

TEST(FirebirdClientLibrary, WithoutTheClientEveryAttachSaysSoAndNothingCrashes) {
    if (clientIsInstalled()) GTEST_SKIP() << "fbclient.dll is installed here";
    for (const std::string service : {"C:\\Hourwise\\HOURWISERERODIDI.GDB", "server/3050:C:\\Data\\HOURWISE.GDB"}) {
        // Twice: the second attempt finds the same answer, not a half-loaded client.
        for (int attempt = 0; attempt < 2; ++attempt) {
            platform::FirebirdDatabase database;
            try {
                database.open(location(service));
                FAIL() << "attached to " << service;
            } catch (const platform::FirebirdError& error) {
                const std::string text = error.what();
                EXPECT_EQ(text.rfind(kMissingClient, 0), 0u) << text;
                EXPECT_GT(text.size(), kMissingClient.size()) << "the reason follows";
                EXPECT_EQ(text.find('\n'), std::string::npos) << text;
                EXPECT_EQ(error.code(), kUnavailableDatabase);
                EXPECT_FALSE(platform::isRowAlreadyThere(error));
                EXPECT_FALSE(platform::isValueRefused(error));
            }
            EXPECT_FALSE(database.isOpen());
        }
    }
}

TEST(FirebirdClientLibrary, WithoutTheClientNoDatabaseIsMade) {
    if (clientIsInstalled()) GTEST_SKIP() << "fbclient.dll is installed here";
    try {
        platform::FirebirdDatabase::create("C:\\new.fdb");
        FAIL() << "made a database";
    } catch (const platform::FirebirdError& error) {
        EXPECT_EQ(std::string(error.what()).rfind(kMissingClient, 0), 0u) << error.what();
    }
}

// A file of that name in a folder PATH names is found and tried; why it would not load is
// the reason given. In a process of its own, which has not looked for the client yet.
TEST(FirebirdClientLibrary, AClientFoundThroughPathThatDoesNotLoadIsNamedWithTheReason) {
    if (clientIsInstalled()) GTEST_SKIP() << "fbclient.dll is installed here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing_support::TempDir dir;
    testing_support::writeFile(dir.file("fbclient.dll"), "not a library");
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    _putenv_s("PATH", (saved + ";" + dir.path()).c_str());
    EXPECT_EXIT(
        {
            platform::FirebirdDatabase database;
            try {
                database.open(location("C:\\Hourwise\\HOURWISERERODIDI.GDB"));
            } catch (const platform::FirebirdError& error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::exit(0);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "could not be loaded: .*fbclient\\.dll is not a library this 64-bit program");
    _putenv_s("PATH", saved.c_str());
}

}  // namespace
