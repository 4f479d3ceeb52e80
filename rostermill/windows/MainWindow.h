#pragma once
// Rostermill's main window: the run's log, its progress, "&Merge" and "&Cancel", and the
// Setup menu. It owns the BioStar connection, the attendance database component and the
// program-wide department data, and it is the import run's host.
//
// Runs and dialogs never overlap on the connections: while a run is in progress "&Merge"
// and the Setup entries that use a connection ("Database", "Departments") are disabled,
// and "&Cancel" only asks the run to stop (it asks "Cancel Import ?" at its next row); the
// program stays open. Between runs "&Cancel" / "&Close" ends the program.
#include <QMainWindow>
#include "common/EventPumpPacing.h"
#include "ui/PacedProgress.h"
#include "ui/ReadingLabel.h"

#include <memory>
#include <string>

#include "platform/firebird/FirebirdDatabase.h"
#include "platform/odbc/OdbcConnection.h"
#include "rostermill/run/ImportHost.h"
#include "rostermill/run/ImportRun.h"
#include "rostermill/run/RostermillState.h"
#include "rostermill/windows/RostermillEnvironment.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QToolButton;

namespace rostermill {

class MainWindow : public QMainWindow, public ImportHost {
    Q_OBJECT
public:
    explicit MainWindow(RostermillEnvironment environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    QPlainTextEdit* logMemo;
    QLabel* recordsLabel;
    QProgressBar* progressBar;
    QWidget* buttonPanel;
    QToolButton* mergeButton;       // "&Merge"
    QToolButton* cancelButton;      // "&Cancel", later "&Close"
    QToolButton* closeGlyphHolder;  // beyond the panel's edge: holds the "&Close" picture
    QMenu* setupMenu;
    QAction* databaseSetupAction;
    QAction* departmentsAction;
    QAction* employeeNumberFieldAction;
    QTimer* startDelayTimer;

    platform::OdbcConnection bioStarConnection;
    platform::FirebirdDatabase attendanceDatabase;

    // Handlers. Each runs its body inside the handler guard, so that a failure ends it with
    // one error box whoever calls it: a control, a timer or a test.
    void firstShown();
    void startDelayElapsed();
    void mergeClicked();
    void cancelClicked();
    void databaseSetupChosen();
    void departmentsChosen();
    void employeeNumberFieldChosen();
    // SIGTERM, SIGINT or SIGHUP: the program ends, after a run in progress has ended at a row.
    void terminationRequested();
    // The status the program ends with (common/ExitStatus.h).
    int exitStatus() const { return exitStatus_; }

    bool autoMode() const;
    bool runInProgress() const { return runInProgress_; }
    RostermillState& state() { return *state_; }
    const ImportRun& importRun() const { return *importRun_; }

    // ImportHost
    void showError(const std::string& text) override;
    void setRecordsLabel(const std::string& text) override;
    void setProgressMaximum(std::int64_t maximum) override;
    void setProgressPosition(std::int64_t position) override;
    void addMemoLine(const std::string& line) override;
    void setStartEnabled(bool enabled) override;
    void showCloseButton() override;
    void restoreCursor() override;
    void processEvents() override;
    void processEventsWhenDue() override;
    void showBioStarReading(const std::string& text) override;
    void bioStarReadingStopped() override;
    void beep() override;
    void sleepMilliseconds(int milliseconds) override;
    void showInformation(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    void closeMainWindow() override;

signals:
    // The window has closed; the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class RunScope;
    class DialogScope;

    void buildWindow();
    void updateRunControls();
    void endForTermination();
    bool unattendedWithoutDisplay() const;
    ui::MessageBoxes& boxes() const { return *environment_.boxes; }
    std::string buildConnectionString(QWidget* parent, const std::string& initial) const;

    RostermillEnvironment environment_;
    std::unique_ptr<RostermillState> state_;
    std::unique_ptr<ImportRun> importRun_;
    bool shownOnce_ = false;
    bool closed_ = false;       // closed() is told once
    bool terminating_ = false;  // a termination request is ending the program
    int exitStatus_ = 0;
    bool mergeEnabled_ = true;    // "&Merge" as the run modes want it
    bool runInProgress_ = false;  // the run's own handler is on the stack
    bool closeAfterRun_ = false;  // an AUTO run ended: close once it has returned
    bool busyCursor_ = false;
    int memoLineCount_ = 0;
    int connectionDialogsOpen_ = 0;            // "Database" or "Departments" dialog on screen
    common::EventPumpPacing eventPumpPacing_;  // the run's pumps at its rows
    ui::ReadingLabel recordsText_{nullptr};    // what recordsLabel says, and what it said before a read
    ui::PacedProgress progress_{nullptr};      // the run's position on progressBar
};

}  // namespace rostermill
