#pragma once
// Clockferry's main window: the Convert and Cancel buttons over the two kinds of export,
// the menus that open the setup dialogs and start Rostermill, the notification-area icon,
// and the run modes of the command line (one run and close, or a run after every
// countdown). It carries out the export run as its host.
#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/ExportHost.h"
#include "clockferry/run/ExportRun.h"
#include "clockferry/windows/ClockferryEnvironment.h"
#include "common/EventPumpPacing.h"
#include "common/RunMode.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcQuery.h"
#include "ui/PacedProgress.h"
#include "ui/ReadingLabel.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class QAction;
class QDateEdit;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTimer;
class QToolButton;

namespace ui {
class TrayIcon;
}

namespace clockferry {

class MainWindow : public QMainWindow, public ExportHost {
    Q_OBJECT
public:
    // Runs prepareAtCreation: with no stored connection string the system setup dialog opens here,
    // before the window is first shown.
    explicit MainWindow(ClockferryEnvironment environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Handlers; each runs guarded, so a failure ends it with one standard error box.
    void prepareAtCreation();
    void firstShown();
    bool mayClose();        // true when the window may close
    void convertClicked();  // the export run
    void cancelClicked();   // Cancel / Close
    void startDelayElapsed();
    void countdownTicked();
    void hideClicked();
    void showChosen();
    void quitChosen();
    void readerSetupChosen();
    void systemSetupChosen();
    void eventCodesChosen();
    void mergeEmployeesChosen();
    // SIGTERM, SIGINT or SIGHUP: the program ends, after a run in progress has ended early.
    void terminationRequested();

    common::RunMode runMode() const;
    bool runInProgress() const { return run_.isRunning(); }
    int countdown() const { return countdown_; }
    ClockferryState& state() { return state_; }
    const ClockferryEnvironment& environment() const { return environment_; }
    // The outcome of the last run started here (for tests and the log of a session).
    std::optional<common::RunOutcome> lastOutcome() const { return lastOutcome_; }
    // True once the window has accepted a close.
    bool closedForGood() const { return closed_; }
    // The status the program ends with (common/ExitStatus.h).
    int exitStatus() const { return exitStatus_; }

    // ExportHost
    void showError(const std::string& text) override;
    void setRecordsLabel(const std::string& text) override;
    void setProgressMaximum(std::int64_t maximum) override;
    void setProgressPosition(std::int64_t position) override;
    void setStartEnabled(bool enabled) override;
    void showCloseButton() override;
    void processEvents() override;
    void processEventsWhenDue() override;
    void showBioStarReading(const std::string& text) override;
    void bioStarReadingStopped() override;
    void showInformation(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    void runReaderSetup() override;
    void closeMainWindow() override;
    void startCountdown(std::int64_t seconds) override;

    // Controls and components, by their design names.
    QTabWidget* exportTabs = nullptr;
    QWidget* newClockingsTab = nullptr;
    QWidget* dateRangeTab = nullptr;
    QLabel* newClockingsHint = nullptr;
    QLabel* fromLabel = nullptr;
    QLabel* toLabel = nullptr;
    QDateEdit* fromDate = nullptr;
    QDateEdit* toDate = nullptr;
    QLabel* recordsLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QToolButton* convertButton = nullptr;
    QToolButton* cancelButton = nullptr;
    QToolButton* closeGlyphHolder = nullptr;
    QToolButton* hideButton = nullptr;
    QAction* quitAction = nullptr;
    QMenu* setupMenu = nullptr;
    QAction* readerSetupAction = nullptr;
    QAction* eventCodesAction = nullptr;
    QAction* systemSetupAction = nullptr;
    QAction* mergeEmployeesAction = nullptr;
    QMenu* trayMenu = nullptr;
    QAction* trayVersionAction = nullptr;
    QAction* trayShowAction = nullptr;
    QAction* trayQuitAction = nullptr;
    QTimer* startDelayTimer = nullptr;
    QTimer* countdownTimer = nullptr;
    platform::OdbcConnection bioStarConnection;
    platform::OdbcQuery eventCodesQuery;

signals:
    // The window accepted a close: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildMenus();
    void fixSizeAndCentre();
    void setVersionTexts();
    void openReaderSetup();
    void openSystemSetup();
    void hideToTray();
    void setSetupMenusEnabled(bool enabled);
    void endForTermination();
    bool unattendedWithoutDisplay() const;
    void refuseToStartWithoutConnectionString();
    void endEarlyRunWithoutDisplay(common::RunOutcome outcome);
    void closeForGood();

    ClockferryEnvironment environment_;
    ui::MessageBoxes& boxes_;
    ClockferryState state_;
    ExportRun run_;
    std::unique_ptr<ui::TrayIcon> trayIcon_;
    int countdown_ = 0;
    int openDialogs_ = 0;  // setup dialogs being shown
    bool shownOnce_ = false;
    bool closeWhenRunReturns_ = false;
    bool closed_ = false;
    int exitStatus_ = 0;
    std::optional<common::RunOutcome> lastOutcome_;
    common::EventPumpPacing eventPumpPacing_;  // the run's pumps at its rows
    ui::ReadingLabel recordsText_{nullptr};    // what recordsLabel says, and what it said before a read
    ui::PacedProgress progress_{nullptr};      // the run's position on progressBar
};

}  // namespace clockferry
