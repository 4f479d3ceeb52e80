#include "rostermill/windows/RostermillMain.h"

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
#include "rostermill/run/DepartmentList.h"
#include "rostermill/run/HourwiseConnection.h"
#include "rostermill/run/ImportSettings.h"
#include "rostermill/run/ProgramInfo.h"
#include "rostermill/windows/BioStarCustomField.h"
#include "rostermill/windows/BioStarDepartments.h"
#include "rostermill/windows/DatabaseConfiguration.h"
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

int clampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX)); }

}  // namespace

// Marks a run in progress for as long as the run's handler is on the stack, whichever way
// it leaves: "&Merge" and the connection entries of the menu are refused meanwhile.
class Tmain_frm::RunScope {
public:
    explicit RunScope(Tmain_frm& window) : window_(window) {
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
    Tmain_frm& window_;
};

// A setup dialog that uses the BioStar connection is on screen: the start timer waits.
class Tmain_frm::DialogScope {
public:
    explicit DialogScope(Tmain_frm& window) : window_(window) { ++window_.connectionDialogsOpen_; }
    ~DialogScope() { --window_.connectionDialogsOpen_; }
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

private:
    Tmain_frm& window_;
};

Tmain_frm::Tmain_frm(RostermillEnvironment environment, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      qryBioStarDepartments(ADOConnection1),
      environment_(std::move(environment)),
      state_(std::make_unique<RostermillState>()) {
    importRun_ =
        std::make_unique<ImportRun>(environment_, environment_.today, *state_, ADOConnection1, Database2, *this);
    buildWindow();
    // What an interrupted settings write left behind goes before anything reads the file.
    platform::removeStaleTemporaries(environment_.settingsPath);
}

Tmain_frm::~Tmain_frm() {
    if (busyCursor_) QApplication::restoreOverrideCursor();
    ADOConnection1.close();
    Database2.Close();
}

void Tmain_frm::buildWindow() {
    setWindowTitle(QStringLiteral("Rostermill"));

    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Memo1 = new QPlainTextEdit(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFixedHeight(kMemoHeight);
    Label1 = new QLabel(QStringLiteral("Records to process = ?"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Gauge1 = new QProgressBar(client);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    Gauge1->setFixedHeight(kGaugeHeight);
    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kPanelHeight);

    SpeedButton1 = makeFlatButton(Panel1, QStringLiteral("&Merge"), QStyle::SP_DialogApplyButton);
    SpeedButton2 = makeFlatButton(Panel1, QStringLiteral("&Cancel"), QStyle::SP_DialogCancelButton);
    SpeedButton3 = makeFlatButton(Panel1, QString(), QStyle::SP_DialogCloseButton);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton1->setGeometry(0, 0, kButtonWidth, kPanelHeight);
    SpeedButton2->setGeometry(kButtonWidth, 0, kButtonWidth, kPanelHeight);
    // Beyond the panel's right edge, so it is never seen; it only keeps a picture.
    SpeedButton3->setGeometry(kClientWidth + 8, 0, kButtonWidth, kPanelHeight);

    layout->addWidget(Memo1);
    layout->addWidget(Label1, 1);
    layout->addWidget(Gauge1);
    layout->addWidget(Panel1);
    setCentralWidget(client);

    Setup1 = menuBar()->addMenu(QStringLiteral("&Setup"));
    Setup1->setObjectName(QStringLiteral("Setup1"));
    DatabaseSetup1 = Setup1->addAction(QStringLiteral("&Database"));
    DatabaseSetup1->setObjectName(QStringLiteral("DatabaseSetup1"));
    DEPARTMENTS1 = Setup1->addAction(QStringLiteral("De&partments"));
    DEPARTMENTS1->setObjectName(QStringLiteral("DEPARTMENTS1"));
    EmployeeNumberField1 = Setup1->addAction(QStringLiteral("&Employee Number Field"));
    EmployeeNumberField1->setObjectName(QStringLiteral("EmployeeNumberField1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { BitBtn1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { BitBtn2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { BitBtn2Click(); });
    connect(DatabaseSetup1, &QAction::triggered, this, [this] { DatabaseSetup1Click(); });
    connect(DEPARTMENTS1, &QAction::triggered, this, [this] { DEPARTMENTS1Click(); });
    connect(EmployeeNumberField1, &QAction::triggered, this, [this] { EmployeeNumberField1Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

    // The menu from the keyboard: F10 or Alt, then arrows; Alt+S directly. S is none of the
    // buttons' letters (M, C).
    ui::enableMenuBarKeys(this);
    ui::showFocusOnPushButtons(this);
}

bool Tmain_frm::autoMode() const { return environment_.runMode() == common::RunMode::Auto; }

void Tmain_frm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous() || shownOnce_) return;
    shownOnce_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // After the show has finished, so that the setup dialog FormShow may open is modal
    // over a window that is on screen.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
}

bool Tmain_frm::unattendedWithoutDisplay() const { return environment_.withoutDisplay && autoMode(); }

void Tmain_frm::TerminationRequested() {
    ui::dismissModalWidgets();
    // A run in progress sees the request at its next row and ends there; the window follows
    // once it has returned.
    if (runInProgress_) return;
    endForTermination();
}

void Tmain_frm::endForTermination() {
    exitStatus_ = common::exitStatusForSignal(platform::terminationSignal());
    terminating_ = true;
    close();
}

void Tmain_frm::closeEvent(QCloseEvent* event) {
    // A close while a run is going on (the window manager's, or a key) asks the run to stop
    // as "&Cancel" does; the run decides at its next row.
    if (runInProgress_ && !terminating_) {
        state_->cancelRequested = true;
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
    if (!closed_) {
        closed_ = true;
        emit closed();
    }
}

void Tmain_frm::FormShow() {
    ui::runGuarded(boxes(), [&] {
        Memo1->clear();
        memoLineCount_ = 0;
        Gauge1->setValue(0);
        const std::string connectionString = common::readConnectionString(environment_.registryRoot);
        if (!connectionString.empty()) {
            ADOConnection1.setConnectionString(connectionString);
        } else if (unattendedWithoutDisplay()) {
            // Nobody could fill in the setup dialog: say what is missing, and end.
            boxes().error(common::missingConnectionStringReason(environment_.registryRoot) +
                          "; set it with the window's Database setup");
            exitStatus_ = common::kExitRefusedSettings;
            terminating_ = true;
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::QueuedConnection);
            return;
        } else {
            DatabaseSetup1Click();
        }
        setWindowTitle(QString::fromUtf8(kMainCaption));
        if (autoMode()) {
            Timer1->start();
            setMergeEnabled(false);
        }
    });
}

void Tmain_frm::Timer1Timer() {
    ui::runGuarded(boxes(), [&] {
        // A setup dialog that works on the BioStar connection keeps the run waiting: the timer
        // keeps ticking and the run starts at the first tick after the dialog has closed.
        if (connectionDialogsOpen_ > 0 || runInProgress_) return;
        Timer1->stop();
        BitBtn1Click();
    });
}

void Tmain_frm::BitBtn1Click() {
    if (runInProgress_) return;
    // A failure the run does not expect is shown by the guard and leaves the outcome failed.
    ImportOutcome outcome = ImportOutcome::Failed;
    {
        RunScope scope(*this);
        ui::runGuarded(boxes(), [&] { outcome = importRun_->run(); });
    }
    if (outcome == ImportOutcome::Interrupted) {
        endForTermination();
        return;
    }
    // Without a display the box has gone to the log: an AUTO program ends with the run's
    // status instead of waiting for a click that cannot come.
    if (unattendedWithoutDisplay() && outcome != ImportOutcome::Completed && outcome != ImportOutcome::Refused)
        closeAfterRun_ = true;
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        exitStatus_ = exitStatusFor(outcome);
        close();
    }
}

void Tmain_frm::BitBtn2Click() {
    ui::runGuarded(boxes(), [&] {
        state_->cancelRequested = true;
        if (!runInProgress_) close();
    });
}

void Tmain_frm::DatabaseSetup1Click() {
    ui::runGuarded(boxes(), [&] {
        if (runInProgress_) return;
        DialogScope scope(*this);
        auto dialog = std::make_unique<TfrmDatabaseConfig>(
            ADOConnection1, environment_.registryRoot, boxes(),
            [this](QWidget* parent, const std::string& initial) { return buildConnectionString(parent, initial); },
            this, this);
        dialog->exec();
    });
}

std::string Tmain_frm::buildConnectionString(QWidget* parent, const std::string& initial) const {
    if (environment_.buildConnectionString) return environment_.buildConnectionString(parent, initial);
    return ui::buildConnectionString(parent, initial, boxes());
}

void Tmain_frm::DEPARTMENTS1Click() {
    ui::runGuarded(boxes(), [&] {
        if (runInProgress_) return;
        try {
            ADOConnection1.open();
        } catch (const std::exception& e) {
            showError(common::openErrorText(e.what()));
            return;
        }
        DialogScope scope(*this);
        auto& s = *state_;
        // The dialog's Save stores the list itself, so that a file that cannot be written
        // keeps it open with the choice the user made.
        auto dialog = std::make_unique<TfrmDepartmentSelection>(
            s.AvailableDepartments, s.ChosenDepartments, s.DepartmentList, boxes(), this,
            [this](const std::string& list) { writeDepartmentList(environment_.settingsPath, list); });
        for (auto& department : s.AvailableDepartments) department = DepartmentRecord{};

        qryBioStarDepartments.close();
        qryBioStarDepartments.clearSql();
        qryBioStarDepartments.addLine("SELECT * FROM TB_USER_DEPT ORDER BY SName");
        qryBioStarDepartments.open();
        // The table holds 1000 departments; a BioStar with more offers its first 1000 by name.
        std::size_t filled = 0;
        for (qryBioStarDepartments.first(); !qryBioStarDepartments.eof() && filled < s.AvailableDepartments.size();
             qryBioStarDepartments.next()) {
            auto& department = s.AvailableDepartments[filled++];
            department.Code = qryBioStarDepartments.text("nDepartmentIdn");
            department.Name = qryBioStarDepartments.text("sName");
        }

        s.DepartmentList = readDepartmentList(environment_.settingsPath);
        writeDepartmentList(environment_.settingsPath, s.DepartmentList);
        SplitList(s.ListPieces, s.PieceCount, s.DepartmentList, kDepartmentSeparator);
        PairDepartments(s.ChosenDepartments, kDepartmentTableSize - 1, s.ChosenCount, s.ListPieces,
                        kDepartmentTableSize - 1, s.PieceCount);

        if (dialog->exec() == QDialog::Accepted) s.DepartmentList = readDepartmentList(environment_.settingsPath);
        qryBioStarDepartments.close();
        ADOConnection1.close();
    });
}

void Tmain_frm::EmployeeNumberField1Click() {
    ui::runGuarded(boxes(), [&] {
        auto* dialog = new TfrmCustomFieldSelection(environment_.settingsPath, boxes(), this);
        dialog->show();
    });
}

void Tmain_frm::updateRunControls() {
    SpeedButton1->setEnabled(mergeEnabled_ && !runInProgress_);
    DatabaseSetup1->setEnabled(!runInProgress_);
    DEPARTMENTS1->setEnabled(!runInProgress_);
}

// ---- ImportHost

// Some ODBC drivers repeat the connection string in their messages: its password never
// reaches the screen.
void Tmain_frm::showError(const std::string& text) { boxes().error(platform::maskMessagePasswords(text)); }

void Tmain_frm::setRecordsLabel(const std::string& text) { Label1->setText(ui::displayText(text)); }

void Tmain_frm::setProgressMaximum(std::int64_t maximum) {
    // A range of 0..0 is drawn as a busy bar: a run that found nothing shows an empty one.
    Gauge1->setMaximum(std::max(1, clampToInt(maximum)));
}

void Tmain_frm::setProgressPosition(std::int64_t position) { Gauge1->setValue(clampToInt(position)); }

void Tmain_frm::addMemoLine(const std::string& line) {
    // An empty first line must stay a line of its own, which appending to an empty
    // document would swallow.
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    if (memoLineCount_ > 0) cursor.insertBlock();
    cursor.insertText(ui::fromBytes(line));
    ++memoLineCount_;
    Memo1->moveCursor(QTextCursor::End);
    Memo1->ensureCursorVisible();
}

void Tmain_frm::setMergeEnabled(bool enabled) {
    mergeEnabled_ = enabled;
    updateRunControls();
}

void Tmain_frm::showCloseButton() {
    SpeedButton2->setText(QStringLiteral("&Close"));
    ui::copyGlyph(SpeedButton3, SpeedButton2);
    SpeedButton2->setEnabled(true);
}

void Tmain_frm::restoreCursor() {
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
}

void Tmain_frm::processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Tmain_frm::beep() { QApplication::beep(); }

void Tmain_frm::sleepMilliseconds(int milliseconds) {
    if (environment_.sleep) environment_.sleep(milliseconds);
}

void Tmain_frm::showInformation(const std::string& text) { boxes().information(text); }

bool Tmain_frm::askYesNo(const std::string& text) { return boxes().question(text); }

void Tmain_frm::closeMainWindow() { closeAfterRun_ = true; }

}  // namespace rostermill
