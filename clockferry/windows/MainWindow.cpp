#include "clockferry/windows/MainWindow.h"

#include "clockferry/run/ExportSettings.h"
#include "clockferry/run/ProgramInfo.h"
#include "clockferry/windows/EventCodesDialog.h"
#include "clockferry/windows/ReaderSetupDialog.h"
#include "clockferry/windows/SystemSetupDialog.h"
#include "common/BioStarConnectionString.h"
#include "common/ExitStatus.h"
#include "common/OpenErrorText.h"
#include "platform/Launcher.h"
#include "platform/ProgramPaths.h"
#include "platform/Termination.h"
#include "platform/odbc/OdbcError.h"
#include "ui/DisplayText.h"
#include "ui/Glyphs.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"
#include "ui/MessageBoxes.h"
#include "ui/TerminationWatcher.h"
#include "ui/TrayIcon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace clockferry {

namespace {

constexpr int kClientWidth = 355;
constexpr int kClientHeight = 179;
// A delay of 0 or less (only a hand-edited file holds one) would count down past 0 and
// never run again; it counts down from the dialog's smallest delay instead.
constexpr std::int64_t kFallbackDelaySeconds = settings::kMinimumDelaySeconds;

CalendarDate calendarDateOf(const QDate& date) { return {date.year(), date.month(), date.day()}; }

// Closes the BioStar connection when the action that opened it ends, however it ends.
class ConnectionCloser {
public:
    explicit ConnectionCloser(platform::OdbcConnection& connection) : connection_(connection) {}
    ~ConnectionCloser() { connection_.close(); }

private:
    platform::OdbcConnection& connection_;
};

// Counts a setup dialog as open for as long as it is shown.
class DialogOpen {
public:
    explicit DialogOpen(int& openDialogs) : openDialogs_(openDialogs) { ++openDialogs_; }
    ~DialogOpen() { --openDialogs_; }

private:
    int& openDialogs_;
};

}  // namespace

MainWindow::MainWindow(ClockferryEnvironment environment, QWidget* parent)
    : QMainWindow(parent),
      eventCodesQuery(bioStarConnection),
      environment_(std::move(environment)),
      boxes_(*environment_.boxes),
      run_(environment_, state_, bioStarConnection, *this) {
    buildWindow();
    buildMenus();
    trayIcon_ = std::make_unique<ui::TrayIcon>(this, windowIcon(), trayToolTip(), trayMenu);
    if (QSystemTrayIcon* icon = trayIcon_->icon()) {
        connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) showChosen();
        });
    }
    // Fixed and centred before prepareAtCreation, so that a setup dialog opened there is centred too.
    fixSizeAndCentre();
    // What an interrupted run left behind is settled before anything reads the settings.
    ui::runGuarded(boxes_, [&] { settleUnfinishedExport(environment_.settingsPath); });
    prepareAtCreation();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWindow() {
    setObjectName("mainWindow");
    setWindowTitle("BIOSTAR");
    // No title-bar buttons: the window closes through its menus and its Cancel/Close button,
    // and hides through hideButton.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    exportTabs = new QTabWidget(client);
    exportTabs->setObjectName("exportTabs");
    exportTabs->setUsesScrollButtons(false);
    newClockingsTab = new QWidget;
    newClockingsTab->setObjectName("newClockingsTab");
    dateRangeTab = new QWidget;
    dateRangeTab->setObjectName("dateRangeTab");
    exportTabs->addTab(newClockingsTab, "NEW CLOCKINGS ONLY" + QString(15, ' '));
    exportTabs->addTab(dateRangeTab, "DATE SELECTION" + QString(23, ' '));
    exportTabs->setCurrentWidget(newClockingsTab);

    newClockingsHint = new QLabel(
        "1 ) If you just click on the start button only new clockings will be exported. 2 ) If you want to "
        "export previous clockings you have to enter a from               date/time and to date/time",
        newClockingsTab);
    newClockingsHint->setObjectName("newClockingsHint");
    newClockingsHint->setWordWrap(true);
    newClockingsHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* page1 = new QVBoxLayout(newClockingsTab);
    page1->setContentsMargins(6, 4, 6, 4);
    page1->addWidget(newClockingsHint);

    const QString shortDate = QLocale().dateFormat(QLocale::ShortFormat);
    auto makePicker = [&](const char* name) {
        auto* picker = new QDateEdit(dateRangeTab);
        picker->setObjectName(name);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(shortDate);
        return picker;
    };
    fromLabel = new QLabel("From :", dateRangeTab);
    fromLabel->setObjectName("fromLabel");
    fromDate = makePicker("fromDate");
    toLabel = new QLabel("To :", dateRangeTab);
    toLabel->setObjectName("toLabel");
    toDate = makePicker("toDate");
    auto* page2 = new QHBoxLayout(dateRangeTab);
    page2->setContentsMargins(6, 4, 6, 4);
    page2->addWidget(fromLabel);
    page2->addWidget(fromDate, 1);
    page2->addSpacing(8);
    page2->addWidget(toLabel);
    page2->addWidget(toDate, 1);

    recordsLabel = new QLabel("Records to process = ?", client);
    recordsText_ = ui::ReadingLabel(recordsLabel);
    recordsLabel->setObjectName("recordsLabel");
    recordsLabel->setAlignment(Qt::AlignCenter);

    progressBar = new QProgressBar(client);
    progress_ = ui::PacedProgress(progressBar);
    progressBar->setObjectName("progressBar");
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(16);
    progressBar->installEventFilter(this);

    auto makeButton = [&](const char* name, const char* caption, QStyle::StandardPixmap glyph) {
        auto* button = new QToolButton(client);
        button->setObjectName(name);
        button->setText(caption);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ui::setStandardGlyph(button, glyph);
        return button;
    };
    convertButton = makeButton("convertButton", "&Convert Data", QStyle::SP_MediaPlay);
    cancelButton = makeButton("cancelButton", "&Cancel", QStyle::SP_DialogCancelButton);
    // Only holds the picture that the Cancel button takes when it becomes "&Close".
    closeGlyphHolder = makeButton("closeGlyphHolder", "", QStyle::SP_DialogCloseButton);
    closeGlyphHolder->hide();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(convertButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(exportTabs, 1);
    layout->addWidget(recordsLabel);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);

    connect(convertButton, &QToolButton::clicked, this, [this] { convertClicked(); });
    connect(cancelButton, &QToolButton::clicked, this, [this] { cancelClicked(); });
    connect(closeGlyphHolder, &QToolButton::clicked, this, [this] { cancelClicked(); });

    startDelayTimer = new QTimer(this);
    startDelayTimer->setObjectName("startDelayTimer");
    startDelayTimer->setInterval(1000);
    connect(startDelayTimer, &QTimer::timeout, this, [this] { startDelayElapsed(); });
    countdownTimer = new QTimer(this);
    countdownTimer->setObjectName("countdownTimer");
    countdownTimer->setInterval(1000);
    connect(countdownTimer, &QTimer::timeout, this, [this] { countdownTicked(); });
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    quitAction = bar->addAction("&Quit");
    quitAction->setObjectName("quitAction");
    setupMenu = bar->addMenu("&Setup");
    setupMenu->setObjectName("setupMenu");
    readerSetupAction = setupMenu->addAction("&Reader setup");
    readerSetupAction->setObjectName("readerSetupAction");
    eventCodesAction = setupMenu->addAction("&Event Codes");
    eventCodesAction->setObjectName("eventCodesAction");
    systemSetupAction = setupMenu->addAction("&System setup");
    systemSetupAction->setObjectName("systemSetupAction");
    mergeEmployeesAction = bar->addAction("&Merge employees");
    mergeEmployeesAction->setObjectName("mergeEmployeesAction");

    // The title bar cannot carry an extra button here: the hide button sits at the top
    // right of the window, in the menu bar's corner.
    hideButton = new QToolButton(bar);
    hideButton->setObjectName("hideButton");
    hideButton->setAutoRaise(true);
    hideButton->setToolTip("Hide");
    ui::setStandardGlyph(hideButton, QStyle::SP_TitleBarMinButton);
    bar->setCornerWidget(hideButton, Qt::TopRightCorner);

    trayMenu = new QMenu(this);
    trayMenu->setObjectName("trayMenu");
    trayVersionAction = trayMenu->addAction("Version");
    trayVersionAction->setObjectName("trayVersionAction");
    trayVersionAction->setEnabled(false);
    trayMenu->addSeparator();
    trayShowAction = trayMenu->addAction("&Show");
    trayShowAction->setObjectName("trayShowAction");
    trayMenu->addSeparator();
    trayQuitAction = trayMenu->addAction("&Quit");
    trayQuitAction->setObjectName("trayQuitAction");

    connect(quitAction, &QAction::triggered, this, [this] { quitChosen(); });
    connect(trayQuitAction, &QAction::triggered, this, [this] { quitChosen(); });
    connect(readerSetupAction, &QAction::triggered, this, [this] { readerSetupChosen(); });
    connect(eventCodesAction, &QAction::triggered, this, [this] { eventCodesChosen(); });
    connect(systemSetupAction, &QAction::triggered, this, [this] { systemSetupChosen(); });
    connect(mergeEmployeesAction, &QAction::triggered, this, [this] { mergeEmployeesChosen(); });
    connect(trayShowAction, &QAction::triggered, this, [this] { showChosen(); });
    connect(hideButton, &QToolButton::clicked, this, [this] { hideClicked(); });

    // The menus from the keyboard: F10 or Alt, then arrows; Alt and a letter directly. The
    // letters (Q, S, M) are none of the buttons' (C).
    ui::enableMenuBarKeys(this);
    ui::showFocusOnPushButtons(this);
}

void MainWindow::fixSizeAndCentre() {
    // The client area has the fixed size; the menu bar lies outside it, as a title bar does.
    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

common::RunMode MainWindow::runMode() const { return environment_.runMode(); }

void MainWindow::setVersionTexts() {
    const std::string caption = versionCaption();
    setWindowTitle(ui::displayText(caption));
    trayVersionAction->setText(ui::displayText(caption));
    trayIcon_->setToolTip(trayToolTip());
}

void MainWindow::prepareAtCreation() {
    ui::runGuarded(boxes_, [&] {
        state_.punchLoader = loadPunchLoaderSettingsAtStart(environment_.settingsPath, environment_.programFolder);

        setVersionTexts();

        const std::string connectionString = common::readConnectionString(environment_.registryRoot);
        if (!connectionString.empty())
            bioStarConnection.setConnectionString(connectionString);
        else if (unattendedWithoutDisplay())
            refuseToStartWithoutConnectionString();
        else
            openSystemSetup();
    });
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        firstShown();
    }
}

bool MainWindow::unattendedWithoutDisplay() const {
    const common::RunMode mode = runMode();
    return environment_.withoutDisplay && (mode == common::RunMode::Auto || mode == common::RunMode::Timed);
}

// Nobody could fill in the setup dialog: say what is missing and where, and end an AUTO
// program with the status of refused settings (a TIMED one goes on failing to connect, each
// run saying so, until the string is stored).
void MainWindow::refuseToStartWithoutConnectionString() {
    boxes_.error(common::missingConnectionStringReason(environment_.registryRoot) +
                 "; set it with the window's System setup");
    if (runMode() == common::RunMode::Auto || runMode() == common::RunMode::Timed) {
        logRefusedExport(environment_.settingsPath, runMode(), common::RunOutcome::BadSettings);
    }
    if (runMode() == common::RunMode::Auto) {
        exitStatus_ = common::kExitRefusedSettings;
        QMetaObject::invokeMethod(
            this, [this] { closeForGood(); }, Qt::QueuedConnection);
    }
}

void MainWindow::firstShown() {
    ui::runGuarded(boxes_, [&] {
        progressBar->setValue(0);
        const QDate today = environment_.today();
        fromDate->setDate(today);
        toDate->setDate(today);
        const common::RunMode mode = runMode();
        if ((mode == common::RunMode::Auto || mode == common::RunMode::Timed) && !closed_) startDelayTimer->start();
    });
}

void MainWindow::startDelayElapsed() {
    // While a setup dialog is open the start waits for it (the timer ticks on): a run must
    // not read settings or use the connection that the dialog is changing.
    if (openDialogs_ > 0) return;
    ui::runGuarded(boxes_, [&] {
        startDelayTimer->stop();
        convertClicked();
    });
}

void MainWindow::countdownTicked() {
    ui::runGuarded(boxes_, [&] {
        if (countdown_ > 0) {
            --countdown_;
            setWindowTitle("Seconds remaining : " + QString::number(countdown_));
        }
        if (countdown_ <= 0) {
            // At 0 with a setup dialog open, the countdown waits there until it closes.
            if (openDialogs_ > 0) return;
            countdownTimer->stop();
            convertClicked();
        }
    });
}

void MainWindow::convertClicked() {
    // A run is never re-entered from its own event handling: a click on the progress bar,
    // a countdown reaching 0 or a second start during a run does nothing.
    if (run_.isRunning()) return;
    ui::runGuarded(boxes_, [&] {
        ExportRequest request;
        request.kind =
            exportTabs->currentWidget() == newClockingsTab ? ExportKind::NewClockings : ExportKind::DateRange;
        request.from = calendarDateOf(fromDate->date());
        request.to = calendarDateOf(toDate->date());
        setSetupMenusEnabled(false);
        struct MenusBack {
            MainWindow* window;
            ~MenusBack() { window->setSetupMenusEnabled(true); }
        } menusBack{this};
        lastOutcome_ = run_.run(request);
    });
    if (lastOutcome_ == common::RunOutcome::Interrupted) {
        endForTermination();
        return;
    }
    // An unattended program ends with the status its last run line gave, also when someone at
    // the screen closes it after the run's box.
    const bool unattended = runMode() == common::RunMode::Auto || runMode() == common::RunMode::Timed;
    if (unattended && lastOutcome_ && *lastOutcome_ != common::RunOutcome::Refused) {
        exitStatus_ = common::exitStatusFor(*lastOutcome_);
    }
    if (unattendedWithoutDisplay() && lastOutcome_ && *lastOutcome_ != common::RunOutcome::Completed &&
        *lastOutcome_ != common::RunOutcome::Refused)
        endEarlyRunWithoutDisplay(*lastOutcome_);
    // The end of an AUTO run asked the window to close; it closes once the run has returned.
    if (closeWhenRunReturns_) {
        closeWhenRunReturns_ = false;
        if (lastOutcome_) exitStatus_ = common::exitStatusFor(*lastOutcome_);
        close();
    }
}

// The box has gone to the log; an AUTO program ends with the run's status, and a TIMED one
// counts down to the next run, which tries again.
void MainWindow::endEarlyRunWithoutDisplay(common::RunOutcome outcome) {
    if (runMode() == common::RunMode::Auto) {
        closeWhenRunReturns_ = false;
        exitStatus_ = common::exitStatusFor(outcome);
        closeForGood();
    } else if (!countdownTimer->isActive()) {
        startCountdown(state_.delaySeconds);
    }
}

void MainWindow::terminationRequested() {
    ui::dismissModalWidgets();
    // A run in progress sees the request at its next row and ends early; the window follows
    // once it has returned.
    if (run_.isRunning()) return;
    endForTermination();
}

void MainWindow::endForTermination() {
    exitStatus_ = common::exitStatusForSignal(platform::terminationSignal());
    closeForGood();
}

void MainWindow::closeForGood() {
    if (closed_) return;
    closed_ = true;
    startDelayTimer->stop();
    countdownTimer->stop();
    close();
    emit closed();
}

void MainWindow::cancelClicked() {
    ui::runGuarded(boxes_, [&] {
        state_.cancelRequested = true;
        // During a run the request alone is the answer: the run asks "Cancel Export ?" at
        // its next row and the program stays open. Between runs the window closes.
        if (!run_.isRunning()) close();
    });
}

void MainWindow::quitChosen() {
    ui::runGuarded(boxes_, [&] { close(); });
}

bool MainWindow::mayClose() {
    bool canClose = false;
    ui::runGuarded(boxes_, [&] {
        canClose = runMode() != common::RunMode::Timed ||
                   boxes_.question("This will stop the automatic downloading\rare you sure you want to exit");
    });
    return canClose;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    // A close asked for during a run asks the run to stop instead (the question comes at
    // its next row); the window stays.
    if (run_.isRunning()) {
        state_.cancelRequested = true;
        event->ignore();
        return;
    }
    if (!mayClose()) {
        event->ignore();
        hideToTray();
        return;
    }
    showNormal();
    closed_ = true;
    startDelayTimer->stop();
    countdownTimer->stop();
    event->accept();
    emit closed();
}

void MainWindow::hideToTray() {
    // Without a notification area a hidden window could never be shown again: it is
    // minimised instead.
    if (trayIcon_->available())
        hide();
    else
        showMinimized();
}

void MainWindow::hideClicked() {
    ui::runGuarded(boxes_, [&] { hideToTray(); });
}

void MainWindow::showChosen() {
    ui::runGuarded(boxes_, [&] {
        showNormal();
        raise();
        activateWindow();
    });
}

void MainWindow::setSetupMenusEnabled(bool enabled) {
    readerSetupAction->setEnabled(enabled);
    eventCodesAction->setEnabled(enabled);
    systemSetupAction->setEnabled(enabled);
}

void MainWindow::readerSetupChosen() {
    // The setup dialogs change what a run reads and the connection it uses: not during a run.
    if (run_.isRunning()) return;
    ui::runGuarded(boxes_, [&] { openReaderSetup(); });
}

void MainWindow::openReaderSetup() {
    DialogOpen open(openDialogs_);
    ReaderSetupDialog dialog(this, state_.readers, environment_.settingsPath, boxes_);
    dialog.exec();
}

void MainWindow::systemSetupChosen() {
    if (run_.isRunning()) return;
    ui::runGuarded(boxes_, [&] { openSystemSetup(); });
}

void MainWindow::openSystemSetup() {
    DialogOpen open(openDialogs_);
    SystemSetupDialog dialog(this, environment_, state_, bioStarConnection, this);
    if (dialog.exec() == QDialog::Accepted) setVersionTexts();
}

void MainWindow::eventCodesChosen() {
    if (run_.isRunning()) return;
    ui::runGuarded(boxes_, [&] {
        try {
            bioStarConnection.open();
        } catch (const platform::OdbcError& failure) {
            boxes_.error(common::openErrorText(failure.what()));
            return;
        }
        ConnectionCloser closer(bioStarConnection);
        DialogOpen open(openDialogs_);
        eventCodesQuery.clearSql();
        eventCodesQuery.addLine("SELECT * FROM TB_EVENT_DATA ORDER BY nEventIdn");
        EventCodesDialog dialog(this, eventCodesQuery, environment_.settingsPath, boxes_);
        dialog.exec();
    });
}

void MainWindow::mergeEmployeesChosen() {
    ui::runGuarded(boxes_, [&] {
        platform::startProgram(environment_.programFolder + "Rostermill" + platform::executableSuffix(), {"AUTO"});
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The progress bar's click starts the run, as the Convert button does.
    if (watched == progressBar && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        convertClicked();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ExportHost

void MainWindow::showError(const std::string& text) { boxes_.error(text); }

void MainWindow::showInformation(const std::string& text) { boxes_.information(text); }

bool MainWindow::askYesNo(const std::string& text) { return boxes_.question(text); }

void MainWindow::setRecordsLabel(const std::string& text) { recordsText_.setText(text); }

void MainWindow::setProgressMaximum(std::int64_t maximum) { progress_.setMaximum(maximum); }

void MainWindow::setProgressPosition(std::int64_t position) { progress_.setPosition(position); }

void MainWindow::setStartEnabled(bool enabled) { convertButton->setEnabled(enabled); }

void MainWindow::showCloseButton() {
    cancelButton->setText("&Close");
    ui::copyGlyph(closeGlyphHolder, cancelButton);
    cancelButton->setEnabled(true);
}

void MainWindow::processEvents() {
    progress_.show();
    QCoreApplication::processEvents();
}

void MainWindow::processEventsWhenDue() {
    if (eventPumpPacing_.due()) processEvents();
}

// In place of the last run's figures while BioStar answers: a run that reads for a minute
// shows it is at work, and Convert's refusal meanwhile (one run at a time) makes sense.
void MainWindow::showBioStarReading(const std::string& text) {
    recordsText_.showReading(text);
    progress_.setPosition(0);
}

void MainWindow::bioStarReadingStopped() { recordsText_.readingStopped(); }

void MainWindow::runReaderSetup() {
    // Without a display the error box has said it: a dialog nobody can close would hold the
    // program forever.
    if (environment_.withoutDisplay) return;
    openReaderSetup();
}

void MainWindow::closeMainWindow() { closeWhenRunReturns_ = true; }

void MainWindow::startCountdown(std::int64_t seconds) {
    countdown_ = static_cast<int>(
        std::clamp<std::int64_t>(seconds <= 0 ? kFallbackDelaySeconds : seconds, 1, std::numeric_limits<int>::max()));
    countdownTimer->start();
}

}  // namespace clockferry
