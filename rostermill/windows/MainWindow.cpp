#include "rostermill/windows/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <memory>

#include "common/BioStarConnectionString.h"
#include "common/ExitStatus.h"
#include "common/OpenErrorText.h"
#include "platform/AtomicFile.h"
#include "platform/Termination.h"
#include "platform/odbc/ConnectionString.h"
#include "rostermill/run/AttendanceConnection.h"
#include "rostermill/run/BioStarDepartments.h"
#include "rostermill/run/DepartmentList.h"
#include "rostermill/run/ImportSettings.h"
#include "rostermill/run/ProgramInfo.h"
#include "rostermill/windows/DatabaseSetupDialog.h"
#include "rostermill/windows/DepartmentSelectionDialog.h"
#include "rostermill/windows/EmployeeNumberFieldDialog.h"
#include "rostermill/windows/FlatButton.h"
#include "ui/ConnectionStringDialog.h"
#include "ui/DisplayText.h"
#include "ui/Glyphs.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"
#include "ui/MessageBoxes.h"
#include "ui/TerminationWatcher.h"

namespace rostermill {

namespace {

constexpr int kClientWidth = 307;
constexpr int kClientHeight = 220;
constexpr int kMemoHeight = 119;
constexpr int kGaugeHeight = 31;
constexpr int kPanelHeight = 53;
constexpr int kButtonWidth = 152;

}  // namespace

// Marks a run in progress for as long as the run's handler is on the stack, whichever way
// it leaves: "&Merge" and the connection entries of the menu are refused meanwhile.
class MainWindow::RunScope {
public:
    explicit RunScope(MainWindow& window) : window_(window) {
        window_.runInProgress_ = true;
        window_.closeAfterRun_ = false;
        window_.updateRunControls();
        QApplication::setOverrideCursor(Qt::BusyCursor);
        window_.busyCursor_ = true;
    }
    ~RunScope() {
        window_.restoreCursor();
        window_.runInProgress_ = false;
        window_.updateRunControls();
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    MainWindow& window_;
};

// A setup dialog that uses the BioStar connection is on screen: the start timer waits.
class MainWindow::DialogScope {
public:
    explicit DialogScope(MainWindow& window) : window_(window) { ++window_.connectionDialogsOpen_; }
    ~DialogScope() { --window_.connectionDialogsOpen_; }
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

private:
    MainWindow& window_;
};

MainWindow::MainWindow(RostermillEnvironment environment, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      environment_(std::move(environment)),
      state_(std::make_unique<RostermillState>()) {
    importRun_ = std::make_unique<ImportRun>(environment_, environment_.today, *state_, bioStarConnection,
                                             attendanceDatabase, *this);
    buildWindow();
    // What an interrupted settings write left behind goes before anything reads the file.
    platform::removeStaleTemporaries(environment_.settingsPath);
}

MainWindow::~MainWindow() {
    if (busyCursor_) QApplication::restoreOverrideCursor();
    bioStarConnection.close();
    attendanceDatabase.close();
}

void MainWindow::buildWindow() {
    setWindowTitle(QStringLiteral("Rostermill"));

    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    logMemo = new QPlainTextEdit(client);
    logMemo->setObjectName(QStringLiteral("logMemo"));
    logMemo->setReadOnly(true);
    logMemo->setFixedHeight(kMemoHeight);
    recordsLabel = new QLabel(QStringLiteral("Records to process = ?"), client);
    recordsText_ = ui::ReadingLabel(recordsLabel);
    recordsLabel->setObjectName(QStringLiteral("recordsLabel"));
    recordsLabel->setAlignment(Qt::AlignCenter);
    progressBar = new QProgressBar(client);
    progress_ = ui::PacedProgress(progressBar);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(kGaugeHeight);
    buttonPanel = new QWidget(client);
    buttonPanel->setObjectName(QStringLiteral("buttonPanel"));
    buttonPanel->setFixedHeight(kPanelHeight);

    mergeButton = makeFlatButton(buttonPanel, QStringLiteral("&Merge"), QStyle::SP_DialogApplyButton);
    cancelButton = makeFlatButton(buttonPanel, QStringLiteral("&Cancel"), QStyle::SP_DialogCancelButton);
    closeGlyphHolder = makeFlatButton(buttonPanel, QString(), QStyle::SP_DialogCloseButton);
    mergeButton->setObjectName(QStringLiteral("mergeButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    closeGlyphHolder->setObjectName(QStringLiteral("closeGlyphHolder"));
    mergeButton->setGeometry(0, 0, kButtonWidth, kPanelHeight);
    cancelButton->setGeometry(kButtonWidth, 0, kButtonWidth, kPanelHeight);
    // Beyond the panel's right edge, so it is never seen; it only keeps a picture.
    closeGlyphHolder->setGeometry(kClientWidth + 8, 0, kButtonWidth, kPanelHeight);

    layout->addWidget(logMemo);
    layout->addWidget(recordsLabel, 1);
    layout->addWidget(progressBar);
    layout->addWidget(buttonPanel);
    setCentralWidget(client);

    setupMenu = menuBar()->addMenu(QStringLiteral("&Setup"));
    setupMenu->setObjectName(QStringLiteral("setupMenu"));
    databaseSetupAction = setupMenu->addAction(QStringLiteral("&Database"));
    databaseSetupAction->setObjectName(QStringLiteral("databaseSetupAction"));
    departmentsAction = setupMenu->addAction(QStringLiteral("De&partments"));
    departmentsAction->setObjectName(QStringLiteral("departmentsAction"));
    employeeNumberFieldAction = setupMenu->addAction(QStringLiteral("&Employee Number Field"));
    employeeNumberFieldAction->setObjectName(QStringLiteral("employeeNumberFieldAction"));

    startDelayTimer = new QTimer(this);
    startDelayTimer->setObjectName(QStringLiteral("startDelayTimer"));
    startDelayTimer->setInterval(1000);

    connect(mergeButton, &QToolButton::clicked, this, [this] { mergeClicked(); });
    connect(cancelButton, &QToolButton::clicked, this, [this] { cancelClicked(); });
    connect(closeGlyphHolder, &QToolButton::clicked, this, [this] { cancelClicked(); });
    connect(databaseSetupAction, &QAction::triggered, this, [this] { databaseSetupChosen(); });
    connect(departmentsAction, &QAction::triggered, this, [this] { departmentsChosen(); });
    connect(employeeNumberFieldAction, &QAction::triggered, this, [this] { employeeNumberFieldChosen(); });
    connect(startDelayTimer, &QTimer::timeout, this, [this] { startDelayElapsed(); });

    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

    // The menu from the keyboard: F10 or Alt, then arrows; Alt+S directly. S is none of the
    // buttons' letters (M, C).
    ui::enableMenuBarKeys(this);
    ui::showFocusOnPushButtons(this);
}

bool MainWindow::autoMode() const { return environment_.runMode() == common::RunMode::Auto; }

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous() || shownOnce_) return;
    shownOnce_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // After the show has finished, so that the setup dialog firstShown may open is modal
    // over a window that is on screen.
    QMetaObject::invokeMethod(
        this, [this] { firstShown(); }, Qt::QueuedConnection);
}

bool MainWindow::unattendedWithoutDisplay() const { return environment_.withoutDisplay && autoMode(); }

void MainWindow::terminationRequested() {
    ui::dismissModalWidgets();
    // A run in progress sees the request at its next row and ends there; the window follows
    // once it has returned.
    if (runInProgress_) return;
    endForTermination();
}

void MainWindow::endForTermination() {
    exitStatus_ = common::exitStatusForSignal(platform::terminationSignal());
    terminating_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close while a run is going on (the window manager's, or a key) asks the run to stop
    // as "&Cancel" does; the run decides at its next row.
    if (runInProgress_ && !terminating_) {
        state_->cancelRequested = true;
        event->ignore();
        return;
    }
    startDelayTimer->stop();
    event->accept();
    if (!closed_) {
        closed_ = true;
        emit closed();
    }
}

void MainWindow::firstShown() {
    ui::runGuarded(boxes(), [&] {
        logMemo->clear();
        memoLineCount_ = 0;
        progressBar->setValue(0);
        const std::string connectionString = common::readConnectionString(environment_.registryRoot);
        if (!connectionString.empty()) {
            bioStarConnection.setConnectionString(connectionString);
        } else if (unattendedWithoutDisplay()) {
            // Nobody could fill in the setup dialog: say what is missing, and end.
            boxes().error(common::missingConnectionStringReason(environment_.registryRoot) +
                          "; set it with the window's Database setup");
            logRefusedImport(environment_.settingsPath, common::RunOutcome::BadSettings);
            exitStatus_ = common::kExitRefusedSettings;
            terminating_ = true;
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::QueuedConnection);
            return;
        } else {
            databaseSetupChosen();
        }
        setWindowTitle(QString::fromUtf8(kMainCaption));
        if (autoMode()) {
            startDelayTimer->start();
            setStartEnabled(false);
        }
    });
}

void MainWindow::startDelayElapsed() {
    ui::runGuarded(boxes(), [&] {
        // A setup dialog that works on the BioStar connection keeps the run waiting: the timer
        // keeps ticking and the run starts at the first tick after the dialog has closed.
        if (connectionDialogsOpen_ > 0 || runInProgress_) return;
        startDelayTimer->stop();
        mergeClicked();
    });
}

void MainWindow::mergeClicked() {
    if (runInProgress_) return;
    // A failure the run does not expect is shown by the guard and leaves the outcome failed.
    common::RunOutcome outcome = common::RunOutcome::Failed;
    {
        RunScope scope(*this);
        ui::runGuarded(boxes(), [&] { outcome = importRun_->run(); });
    }
    if (outcome == common::RunOutcome::Interrupted) {
        endForTermination();
        return;
    }
    // An AUTO program ends with the status its run line gave, also when someone at the screen
    // closes it after the run's box.
    if (autoMode() && outcome != common::RunOutcome::Refused) exitStatus_ = common::exitStatusFor(outcome);
    // Without a display the box has gone to the log: an AUTO program ends with the run's
    // status instead of waiting for a click that cannot come.
    if (unattendedWithoutDisplay() && outcome != common::RunOutcome::Completed &&
        outcome != common::RunOutcome::Refused)
        closeAfterRun_ = true;
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        exitStatus_ = common::exitStatusFor(outcome);
        close();
    }
}

void MainWindow::cancelClicked() {
    ui::runGuarded(boxes(), [&] {
        state_->cancelRequested = true;
        if (!runInProgress_) close();
    });
}

void MainWindow::databaseSetupChosen() {
    ui::runGuarded(boxes(), [&] {
        if (runInProgress_) return;
        DialogScope scope(*this);
        auto dialog = std::make_unique<DatabaseSetupDialog>(
            bioStarConnection, environment_.registryRoot, boxes(),
            [this](QWidget* parent, const std::string& initial) { return buildConnectionString(parent, initial); },
            this, this);
        dialog->exec();
    });
}

std::string MainWindow::buildConnectionString(QWidget* parent, const std::string& initial) const {
    if (environment_.buildConnectionString) return environment_.buildConnectionString(parent, initial);
    return ui::buildConnectionString(parent, initial, boxes());
}

void MainWindow::departmentsChosen() {
    ui::runGuarded(boxes(), [&] {
        if (runInProgress_) return;
        try {
            bioStarConnection.open();
        } catch (const std::exception& e) {
            showError(common::openErrorText(e.what()));
            return;
        }
        DialogScope scope(*this);
        auto& s = *state_;
        // The dialog's Save stores the list itself, so that a file that cannot be written
        // keeps it open with the choice the user made.
        auto dialog = std::make_unique<DepartmentSelectionDialog>(
            s.availableDepartments, s.chosenDepartments, s.departmentList, boxes(), this,
            [this](const std::string& list) { writeDepartmentList(environment_.settingsPath, list); });
        // The table holds 1000 departments; a BioStar with more offers its first 1000 by name.
        readBioStarDepartments(bioStarConnection, s.availableDepartments);

        s.departmentList = readDepartmentList(environment_.settingsPath);
        writeDepartmentList(environment_.settingsPath, s.departmentList);
        splitList(s.listPieces, s.pieceCount, s.departmentList, kDepartmentSeparator);
        pairDepartments(s.chosenDepartments, kDepartmentTableSize - 1, s.chosenCount, s.listPieces,
                        kDepartmentTableSize - 1, s.pieceCount);

        if (dialog->exec() == QDialog::Accepted) s.departmentList = readDepartmentList(environment_.settingsPath);
        bioStarConnection.close();
    });
}

void MainWindow::employeeNumberFieldChosen() {
    ui::runGuarded(boxes(), [&] {
        auto* dialog = new EmployeeNumberFieldDialog(environment_.settingsPath, boxes(), this);
        dialog->show();
    });
}

void MainWindow::updateRunControls() {
    mergeButton->setEnabled(mergeEnabled_ && !runInProgress_);
    databaseSetupAction->setEnabled(!runInProgress_);
    departmentsAction->setEnabled(!runInProgress_);
}

// ---- ImportHost

// Some ODBC drivers repeat the connection string in their messages: its password never
// reaches the screen.
void MainWindow::showError(const std::string& text) { boxes().error(platform::maskMessagePasswords(text)); }

void MainWindow::setRecordsLabel(const std::string& text) { recordsText_.setText(text); }

void MainWindow::setProgressMaximum(std::int64_t maximum) { progress_.setMaximum(maximum); }

void MainWindow::setProgressPosition(std::int64_t position) { progress_.setPosition(position); }

void MainWindow::addMemoLine(const std::string& line) {
    // An empty first line must stay a line of its own, which appending to an empty
    // document would swallow.
    QTextCursor cursor(logMemo->document());
    cursor.movePosition(QTextCursor::End);
    if (memoLineCount_ > 0) cursor.insertBlock();
    cursor.insertText(ui::fromBytes(line));
    ++memoLineCount_;
    logMemo->moveCursor(QTextCursor::End);
    logMemo->ensureCursorVisible();
}

void MainWindow::setStartEnabled(bool enabled) {
    mergeEnabled_ = enabled;
    updateRunControls();
}

void MainWindow::showCloseButton() {
    cancelButton->setText(QStringLiteral("&Close"));
    ui::copyGlyph(closeGlyphHolder, cancelButton);
    cancelButton->setEnabled(true);
}

void MainWindow::restoreCursor() {
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
}

void MainWindow::processEvents() {
    progress_.show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void MainWindow::processEventsWhenDue() {
    if (eventPumpPacing_.due()) processEvents();
}

// In place of the last run's figures while BioStar answers.
void MainWindow::showBioStarReading(const std::string& text) {
    recordsText_.showReading(text);
    progress_.setPosition(0);
}

void MainWindow::bioStarReadingStopped() { recordsText_.readingStopped(); }

void MainWindow::beep() { QApplication::beep(); }

void MainWindow::sleepMilliseconds(int milliseconds) {
    if (environment_.sleep) environment_.sleep(milliseconds);
}

void MainWindow::showInformation(const std::string& text) { boxes().information(text); }

bool MainWindow::askYesNo(const std::string& text) { return boxes().question(text); }

void MainWindow::closeMainWindow() { closeAfterRun_ = true; }

}  // namespace rostermill
