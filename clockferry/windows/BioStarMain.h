#pragma once
// Clockferry's main window: the Convert and Cancel buttons over the two kinds of export,
// the menus that open the setup dialogs and start Rostermill, the notification-area icon,
// and the run modes of the command line (one run and close, or a run after every
// countdown). It carries out the export run as its host.
#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/ExportHost.h"
#include "clockferry/run/ExportRun.h"
#include "clockferry/windows/ClockferryEnvironment.h"
#include "common/RunMode.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcQuery.h"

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

class Tmain_frm : public QMainWindow, public ExportHost {
    Q_OBJECT
public:
    // Runs FormCreate: with no stored connection string the system setup dialog opens here,
    // before the window is first shown.
    explicit Tmain_frm(ClockferryEnvironment environment, QWidget* parent = nullptr);
    ~Tmain_frm() override;

    // Handlers; each runs guarded, so a failure ends it with one standard error box.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();  // true when the window may close
    void BitBtn1Click();    // the export run
    void BitBtn2Click();    // Cancel / Close
    void Timer1Timer();
    void Timer2Timer();
    void CaptionButton1Click();
    void Show1Click();
    void Quit2Click();
    void READERSETUP1Click();
    void SYSTEMSETUP1Click();
    void EventCodes1Click();
    void Mergeemployees1Click();
    // SIGTERM, SIGINT or SIGHUP: the program ends, after a run in progress has ended early.
    void TerminationRequested();

    common::RunMode runMode() const;
    bool runInProgress() const { return run_.isRunning(); }
    int countdown() const { return countdown_; }
    ClockferryState& state() { return state_; }
    const ClockferryEnvironment& environment() const { return environment_; }
    // The outcome of the last run started here (for tests and the log of a session).
    std::optional<ExportOutcome> lastOutcome() const { return lastOutcome_; }
    // True once the window has accepted a close.
    bool closedForGood() const { return closed_; }
    // The status the program ends with (common/ExitStatus.h).
    int exitStatus() const { return exitStatus_; }

    // ExportHost
    void showError(const std::string& text) override;
    void setRecordsLabel(const std::string& text) override;
    void setProgressMaximum(std::int64_t maximum) override;
    void setProgressPosition(std::int64_t position) override;
    void setConvertEnabled(bool enabled) override;
    void showCloseButton() override;
    void processEvents() override;
    void showInformation(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    void runReaderSetup() override;
    void closeMainWindow() override;
    void startCountdown(std::int64_t seconds) override;

    // Controls and components, by their design names.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* CaptionButton1 = nullptr;
    QAction* Quit2 = nullptr;
    QMenu* Setup1 = nullptr;
    QAction* READERSETUP1 = nullptr;
    QAction* EventCodes1 = nullptr;
    QAction* SYSTEMSETUP1 = nullptr;
    QAction* Mergeemployees1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Version1 = nullptr;
    QAction* Show1 = nullptr;
    QAction* Quit1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    platform::OdbcConnection ADOConnection1;
    platform::OdbcQuery qryEventCodes;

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
    void endEarlyRunWithoutDisplay(ExportOutcome outcome);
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
    std::optional<ExportOutcome> lastOutcome_;
};

}  // namespace clockferry
