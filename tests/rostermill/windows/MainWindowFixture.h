/*
 * Gathers what a MainWindow needs before it is built, and records what the window does. A test
 * chooses its starting state by calling storeConnectionString, makeHourwise and addUsers, and then
 * open, which builds the window from environment(). That environment holds a pointer to the boxes
 * and lambdas that capture the fixture, so the fixture must outlive the window. Results are read
 * back from boxes, sleeps, builderCalls and closedCount, and from rows, which queries the
 * attendance file itself.
 */
#pragma once
// Rostermill's main window in a temporary program folder: a SQLite BioStar reached through
// ODBC, an embedded Firebird attendance database named by HourwiseRerodidi.con, a registry
// folder, scripted message boxes, a fixed "today", a sleep that only records, and a
// scripted connection string builder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "rostermill/run/ImportLock.h"
#include "rostermill/windows/MainWindow.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/support/EventWaiting.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"

namespace rostermill_test {

// Fixed so that tests can name the EMPLOYMENT_DATE of added employees as the text 2026-03-14.
inline constexpr auto kToday = std::chrono::year{2026} / std::chrono::March / 14;

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests open and close windows repeatedly in one process; by default Qt would quit the
        // application when the last one closed.
        QApplication::setQuitOnLastWindowClosed(false);
        registryRoot = dir.file("hklm");
        hourwisePath = dir.file("HW.FDB");
        bioStar = std::make_unique<fixtures::BioStarFixture>(dir.file("BioStar.db"));
        bioStar->addDepartment(3, "Sales");
        bioStar->addDepartment(7, "Workshop");
        bioStar->addDepartment(9, "Stores");
    }

    void TearDown() override {
        // The window goes first, while the members its callbacks write to still exist.
        window.reset();
        // Dialogs and boxes a failed test may have left behind.
        while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }

    // The BioStar connection string in the shared registry value.
    void storeConnectionString() {
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper,
        // not the test that called it.
        ASSERT_TRUE(common::writeConnectionString(registryRoot, bioStar->connectionString()));
    }

    // Creates the database file first and then the store that names it by folder and file name. A
    // test that leaves this out gets a run that stops at opening the attendance database.
    void makeHourwise() {
        fixtures::createHourwiseDatabase(hourwisePath);
        testing_support::writeHourwiseStore(
            dir.path(), registryRoot,
            {.path = dir.path(), .name = "HW.FDB", .user = "SYSDBA", .password = "masterkey"});
    }

    // One user in each department, all with their number in custom field 1. The lower-case "bob"
    // and "ab12" let a test see that a run stores BOB and AB12.
    void addUsers() {
        bioStar->addUser(
            {.userIdn = 1, .userId = "1", .name = "Ann Lee", .departmentIdn = 3, .customFields = {{1, "123"}}});
        bioStar->addUser(
            {.userIdn = 2, .userId = "2", .name = "bob", .departmentIdn = 7, .customFields = {{1, "ab12"}}});
        bioStar->addUser(
            {.userIdn = 3, .userId = "3", .name = "carl", .departmentIdn = 9, .customFields = {{1, "77"}}});
    }

    rostermill::RostermillEnvironment environment(std::vector<std::string> arguments) {
        rostermill::RostermillEnvironment e;
        e.programFolder = dir.path();
        e.settingsPath = iniPath();
        e.registryRoot = registryRoot;
        e.arguments = std::move(arguments);
        e.boxes = &boxes;
        e.today = [] { return kToday; };
        e.sleep = [this](int milliseconds) { sleeps.push_back(milliseconds); };
        // With no builderAnswer set, the builder hands back the string it was given, like a user
        // who changes nothing.
        e.buildConnectionString = [this](QWidget*, const std::string& initial) {
            builderCalls++;
            return builderAnswer.empty() ? initial : builderAnswer;
        };
        return e;
    }

    // Makes and shows the window; waits until its firstShown has run (the caption is set).
    rostermill::MainWindow& open(std::vector<std::string> arguments = {}) {
        window = std::make_unique<rostermill::MainWindow>(environment(std::move(arguments)));
        // Connected before show(), so that a close during the first showing is counted too.
        QObject::connect(window.get(), &rostermill::MainWindow::closed, [this] { closedCount++; });
        window->show();
        EXPECT_TRUE(testing_support::waitUntil([this] {
            return window->windowTitle() == "BioStar MSSQL -> Hourwise Rerodidi";
        })) << "firstShown did not finish";
        return *window;
    }

    std::string iniPath() const { return dir.file("Rostermill.INI"); }
    std::string storedDepartments() const {
        return platform::IniFile(iniPath()).readString("Departments", "Department names", "<missing>");
    }
    fixtures::HourwiseRows rows(const char* sql) {
        // The window's own connection is closed before the file is read, so a test must not count
        // on it being open after this call.
        if (window) window->attendanceDatabase.close();
        return fixtures::readHourwiseRows(hourwisePath, sql);
    }

    // Declared first and so destroyed last, after the database fixture and the window that use
    // paths inside it.
    testing_support::TempDir dir;
    std::string registryRoot;
    std::string hourwisePath;
    std::unique_ptr<fixtures::BioStarFixture> bioStar;
    testing_support::ScriptedMessageBoxes boxes;
    std::vector<int> sleeps;
    int builderCalls = 0;
    std::string builderAnswer;
    int closedCount = 0;
    // Declared last, so it is destroyed before the boxes and the records its callbacks use, even
    // without TearDown.
    std::unique_ptr<rostermill::MainWindow> window;
};

}  // namespace rostermill_test
