#include "clockferry/windows/BioStarMain.h"

#include "clockferry/run/ExportSettings.h"
#include "clockferry/run/ProgramInfo.h"
#include "clockferry/windows/BioStarEventCodes.h"
#include "clockferry/windows/BioStarOptions.h"
#include "clockferry/windows/BioStarReaders.h"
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

int clampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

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

Tmain_frm::Tmain_frm(ClockferryEnvironment environment, QWidget* parent)
    : QMainWindow(parent),
      qryEventCodes(ADOConnection1),
      environment_(std::move(environment)),
      boxes_(*environment_.boxes),
      run_(environment_, state_, ADOConnection1, *this) {
    buildWindow();
    buildMenus();
    trayIcon_ = std::make_unique<ui::TrayIcon>(this, windowIcon(), trayToolTip(), PopupMenu1);
    if (QSystemTrayIcon* icon = trayIcon_->icon()) {
        connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) Show1Click();
        });
    }
    // Fixed and centred before FormCreate, so that a setup dialog opened there is centred too.
    fixSizeAndCentre();
    // What an interrupted run left behind is settled before anything reads the settings.
    ui::runGuarded(boxes_, [&] { settleUnfinishedExport(environment_.settingsPath); });
    FormCreate();
}

Tmain_frm::~Tmain_frm() = default;

void Tmain_frm::buildWindow() {
    setObjectName("main_frm");
    setWindowTitle("BIOSTAR");
    // No title-bar buttons: the window closes through its menus and its Cancel/Close button,
    // and hides through CaptionButton1.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setUsesScrollButtons(false);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet1, "NEW CLOCKINGS ONLY" + QString(15, ' '));
    PageControl1->addTab(TabSheet2, "DATE SELECTION" + QString(23, ' '));
    PageControl1->setCurrentWidget(TabSheet1);

    Label5 = new QLabel(
        "1 ) If you just click on the start button only new clockings will be exported. 2 ) If you want to "
        "export previous clockings you have to enter a from               date/time and to date/time",
        TabSheet1);
    Label5->setObjectName("Label5");
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* page1 = new QVBoxLayout(TabSheet1);
    page1->setContentsMargins(6, 4, 6, 4);
    page1->addWidget(Label5);

    const QString shortDate = QLocale().dateFormat(QLocale::ShortFormat);
    auto makePicker = [&](const char* name) {
        auto* picker = new QDateEdit(TabSheet2);
        picker->setObjectName(name);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(shortDate);
        return picker;
    };
    Label3 = new QLabel("From :", TabSheet2);
    Label3->setObjectName("Label3");
    DateTimePicker1 = makePicker("DateTimePicker1");
    Label4 = new QLabel("To :", TabSheet2);
    Label4->setObjectName("Label4");
    DateTimePicker2 = makePicker("DateTimePicker2");
    auto* page2 = new QHBoxLayout(TabSheet2);
    page2->setContentsMargins(6, 4, 6, 4);
    page2->addWidget(Label3);
    page2->addWidget(DateTimePicker1, 1);
    page2->addSpacing(8);
    page2->addWidget(Label4);
    page2->addWidget(DateTimePicker2, 1);

    Label1 = new QLabel("Records to process = ?", client);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);

    Gauge1 = new QProgressBar(client);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    Gauge1->setFixedHeight(16);
    Gauge1->installEventFilter(this);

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
    SpeedButton1 = makeButton("SpeedButton1", "&Convert Data", QStyle::SP_MediaPlay);
    SpeedButton2 = makeButton("SpeedButton2", "&Cancel", QStyle::SP_DialogCancelButton);
    // Only holds the picture that the Cancel button takes when it becomes "&Close".
    SpeedButton3 = makeButton("SpeedButton3", "", QStyle::SP_DialogCloseButton);
    SpeedButton3->hide();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);

    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(Label1);
    layout->addWidget(Gauge1);
    layout->addLayout(buttons);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { BitBtn1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { BitBtn2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { BitBtn2Click(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

void Tmain_frm::buildMenus() {
    QMenuBar* bar = menuBar();
    Quit2 = bar->addAction("&Quit");
    Quit2->setObjectName("Quit2");
    Setup1 = bar->addMenu("&Setup");
    Setup1->setObjectName("Setup1");
    READERSETUP1 = Setup1->addAction("&Reader setup");
    READERSETUP1->setObjectName("READERSETUP1");
    EventCodes1 = Setup1->addAction("&Event Codes");
    EventCodes1->setObjectName("EventCodes1");
    SYSTEMSETUP1 = Setup1->addAction("&System setup");
    SYSTEMSETUP1->setObjectName("SYSTEMSETUP1");
    Mergeemployees1 = bar->addAction("&Merge employees");
    Mergeemployees1->setObjectName("Mergeemployees1");

    // The title bar cannot carry an extra button here: the hide button sits at the top
    // right of the window, in the menu bar's corner.
    CaptionButton1 = new QToolButton(bar);
    CaptionButton1->setObjectName("CaptionButton1");
    CaptionButton1->setAutoRaise(true);
    CaptionButton1->setToolTip("Hide");
    ui::setStandardGlyph(CaptionButton1, QStyle::SP_TitleBarMinButton);
    bar->setCornerWidget(CaptionButton1, Qt::TopRightCorner);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Version1 = PopupMenu1->addAction("Version");
    Version1->setObjectName("Version1");
    Version1->setEnabled(false);
    PopupMenu1->addSeparator();
    Show1 = PopupMenu1->addAction("&Show");
    Show1->setObjectName("Show1");
    PopupMenu1->addSeparator();
    Quit1 = PopupMenu1->addAction("&Quit");
    Quit1->setObjectName("Quit1");

    connect(Quit2, &QAction::triggered, this, [this] { Quit2Click(); });
    connect(Quit1, &QAction::triggered, this, [this] { Quit2Click(); });
    connect(READERSETUP1, &QAction::triggered, this, [this] { READERSETUP1Click(); });
    connect(EventCodes1, &QAction::triggered, this, [this] { EventCodes1Click(); });
    connect(SYSTEMSETUP1, &QAction::triggered, this, [this] { SYSTEMSETUP1Click(); });
    connect(Mergeemployees1, &QAction::triggered, this, [this] { Mergeemployees1Click(); });
    connect(Show1, &QAction::triggered, this, [this] { Show1Click(); });
    connect(CaptionButton1, &QToolButton::clicked, this, [this] { CaptionButton1Click(); });

    // The menus from the keyboard: F10 or Alt, then arrows; Alt and a letter directly. The
    // letters (Q, S, M) are none of the buttons' (C).
    ui::enableMenuBarKeys(this);
    ui::showFocusOnPushButtons(this);
}

void Tmain_frm::fixSizeAndCentre() {
    // The client area has the fixed size; the menu bar lies outside it, as a title bar does.
    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

common::RunMode Tmain_frm::runMode() const { return environment_.runMode(); }

void Tmain_frm::setVersionTexts() {
    const std::string caption = versionCaption();
    setWindowTitle(ui::displayText(caption));
    Version1->setText(ui::displayText(caption));
    trayIcon_->setToolTip(trayToolTip());
}

void Tmain_frm::FormCreate() {
    ui::runGuarded(boxes_, [&] {
        state_.punchLoader = loadPunchLoaderSettingsAtStart(environment_.settingsPath, environment_.programFolder);

        setVersionTexts();

        const std::string connectionString = common::readConnectionString(environment_.registryRoot);
        if (!connectionString.empty())
            ADOConnection1.setConnectionString(connectionString);
        else if (unattendedWithoutDisplay())
            refuseToStartWithoutConnectionString();
        else
            openSystemSetup();
    });
}

void Tmain_frm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

bool Tmain_frm::unattendedWithoutDisplay() const {
    const common::RunMode mode = runMode();
    return environment_.withoutDisplay && (mode == common::RunMode::Auto || mode == common::RunMode::Timed);
}

// Nobody could fill in the setup dialog: say what is missing and where, and end an AUTO
// program with the status of refused settings (a TIMED one goes on failing to connect, each
// run saying so, until the string is stored).
void Tmain_frm::refuseToStartWithoutConnectionString() {
    boxes_.error(common::missingConnectionStringReason(environment_.registryRoot) +
                 "; set it with the window's System setup");
    if (runMode() == common::RunMode::Auto) {
        exitStatus_ = common::kExitRefusedSettings;
        QMetaObject::invokeMethod(
            this, [this] { closeForGood(); }, Qt::QueuedConnection);
    }
}

void Tmain_frm::FormShow() {
    ui::runGuarded(boxes_, [&] {
        Gauge1->setValue(0);
        const QDate today = environment_.today();
        DateTimePicker1->setDate(today);
        DateTimePicker2->setDate(today);
        const common::RunMode mode = runMode();
        if ((mode == common::RunMode::Auto || mode == common::RunMode::Timed) && !closed_) Timer1->start();
    });
}

void Tmain_frm::Timer1Timer() {
    // While a setup dialog is open the start waits for it (the timer ticks on): a run must
    // not read settings or use the connection that the dialog is changing.
    if (openDialogs_ > 0) return;
    ui::runGuarded(boxes_, [&] {
        Timer1->stop();
        BitBtn1Click();
    });
}

void Tmain_frm::Timer2Timer() {
    ui::runGuarded(boxes_, [&] {
        if (countdown_ > 0) {
            --countdown_;
            setWindowTitle("Seconds remaining : " + QString::number(countdown_));
        }
        if (countdown_ <= 0) {
            // At 0 with a setup dialog open, the countdown waits there until it closes.
            if (openDialogs_ > 0) return;
            Timer2->stop();
            BitBtn1Click();
        }
    });
}

void Tmain_frm::BitBtn1Click() {
    // A run is never re-entered from its own event handling: a click on the progress bar,
    // a countdown reaching 0 or a second start during a run does nothing.
    if (run_.isRunning()) return;
    ui::runGuarded(boxes_, [&] {
        ExportRequest request;
        request.kind = PageControl1->currentWidget() == TabSheet1 ? ExportKind::NewClockings : ExportKind::DateRange;
        request.from = calendarDateOf(DateTimePicker1->date());
        request.to = calendarDateOf(DateTimePicker2->date());
        setSetupMenusEnabled(false);
        struct MenusBack {
            Tmain_frm* window;
            ~MenusBack() { window->setSetupMenusEnabled(true); }
        } menusBack{this};
        lastOutcome_ = run_.run(request);
    });
    if (lastOutcome_ == ExportOutcome::Interrupted) {
        endForTermination();
        return;
    }
    if (unattendedWithoutDisplay() && lastOutcome_ && *lastOutcome_ != ExportOutcome::Completed &&
        *lastOutcome_ != ExportOutcome::Refused)
        endEarlyRunWithoutDisplay(*lastOutcome_);
    // The end of an AUTO run asked the window to close; it closes once the run has returned.
    if (closeWhenRunReturns_) {
        closeWhenRunReturns_ = false;
        if (lastOutcome_) exitStatus_ = exitStatusFor(*lastOutcome_);
        close();
    }
}

// The box has gone to the log; an AUTO program ends with the run's status, and a TIMED one
// counts down to the next run, which tries again.
void Tmain_frm::endEarlyRunWithoutDisplay(ExportOutcome outcome) {
    if (runMode() == common::RunMode::Auto) {
        closeWhenRunReturns_ = false;
        exitStatus_ = exitStatusFor(outcome);
        closeForGood();
    } else if (!Timer2->isActive()) {
        startCountdown(state_.delaySeconds);
    }
}

void Tmain_frm::TerminationRequested() {
    ui::dismissModalWidgets();
    // A run in progress sees the request at its next row and ends early; the window follows
    // once it has returned.
    if (run_.isRunning()) return;
    endForTermination();
}

void Tmain_frm::endForTermination() {
    exitStatus_ = common::exitStatusForSignal(platform::terminationSignal());
    closeForGood();
}

void Tmain_frm::closeForGood() {
    if (closed_) return;
    closed_ = true;
    Timer1->stop();
    Timer2->stop();
    close();
    emit closed();
}

void Tmain_frm::BitBtn2Click() {
    ui::runGuarded(boxes_, [&] {
        state_.cancelRequested = true;
        // During a run the request alone is the answer: the run asks "Cancel Export ?" at
        // its next row and the program stays open. Between runs the window closes.
        if (!run_.isRunning()) close();
    });
}

void Tmain_frm::Quit2Click() {
    ui::runGuarded(boxes_, [&] { close(); });
}

bool Tmain_frm::FormCloseQuery() {
    bool canClose = false;
    ui::runGuarded(boxes_, [&] {
        canClose = runMode() != common::RunMode::Timed ||
                   boxes_.question("This will stop the automatic downloading\rare you sure you want to exit");
    });
    return canClose;
}

void Tmain_frm::closeEvent(QCloseEvent* event) {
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
    if (!FormCloseQuery()) {
        event->ignore();
        hideToTray();
        return;
    }
    showNormal();
    closed_ = true;
    Timer1->stop();
    Timer2->stop();
    event->accept();
    emit closed();
}

void Tmain_frm::hideToTray() {
    // Without a notification area a hidden window could never be shown again: it is
    // minimised instead.
    if (trayIcon_->available())
        hide();
    else
        showMinimized();
}

void Tmain_frm::CaptionButton1Click() {
    ui::runGuarded(boxes_, [&] { hideToTray(); });
}

void Tmain_frm::Show1Click() {
    ui::runGuarded(boxes_, [&] {
        showNormal();
        raise();
        activateWindow();
    });
}

void Tmain_frm::setSetupMenusEnabled(bool enabled) {
    READERSETUP1->setEnabled(enabled);
    EventCodes1->setEnabled(enabled);
    SYSTEMSETUP1->setEnabled(enabled);
}

void Tmain_frm::READERSETUP1Click() {
    // The setup dialogs change what a run reads and the connection it uses: not during a run.
    if (run_.isRunning()) return;
    ui::runGuarded(boxes_, [&] { openReaderSetup(); });
}

void Tmain_frm::openReaderSetup() {
    DialogOpen open(openDialogs_);
    TfrmReaders dialog(this, state_.readers, environment_.settingsPath, boxes_);
    dialog.exec();
}

void Tmain_frm::SYSTEMSETUP1Click() {
    if (run_.isRunning()) return;
    ui::runGuarded(boxes_, [&] { openSystemSetup(); });
}

void Tmain_frm::openSystemSetup() {
    DialogOpen open(openDialogs_);
    TfrmSytemSetup dialog(this, environment_, state_, ADOConnection1, this);
    if (dialog.exec() == QDialog::Accepted) setVersionTexts();
}

void Tmain_frm::EventCodes1Click() {
    if (run_.isRunning()) return;
    ui::runGuarded(boxes_, [&] {
        try {
            ADOConnection1.open();
        } catch (const platform::OdbcError& failure) {
            boxes_.error(common::openErrorText(failure.what()));
            return;
        }
        ConnectionCloser closer(ADOConnection1);
        DialogOpen open(openDialogs_);
        qryEventCodes.clearSql();
        qryEventCodes.addLine("SELECT * FROM TB_EVENT_DATA ORDER BY nEventIdn");
        TEventCodes_frm dialog(this, qryEventCodes, environment_.settingsPath, boxes_);
        dialog.exec();
    });
}

void Tmain_frm::Mergeemployees1Click() {
    ui::runGuarded(boxes_, [&] {
        platform::startProgram(environment_.programFolder + "Rostermill" + platform::executableSuffix(), {"AUTO"});
    });
}

bool Tmain_frm::eventFilter(QObject* watched, QEvent* event) {
    // The progress bar's click starts the run, as the Convert button does.
    if (watched == Gauge1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        BitBtn1Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ExportHost

void Tmain_frm::showError(const std::string& text) { boxes_.error(text); }

void Tmain_frm::showInformation(const std::string& text) { boxes_.information(text); }

bool Tmain_frm::askYesNo(const std::string& text) { return boxes_.question(text); }

void Tmain_frm::setRecordsLabel(const std::string& text) { Label1->setText(ui::displayText(text)); }

void Tmain_frm::setProgressMaximum(std::int64_t maximum) {
    // A range of 0..0 is drawn as a busy bar: a run that found nothing shows an empty one.
    Gauge1->setMaximum(std::max(1, clampToInt(maximum)));
}

void Tmain_frm::setProgressPosition(std::int64_t position) { Gauge1->setValue(clampToInt(position)); }

void Tmain_frm::setConvertEnabled(bool enabled) { SpeedButton1->setEnabled(enabled); }

void Tmain_frm::showCloseButton() {
    SpeedButton2->setText("&Close");
    ui::copyGlyph(SpeedButton3, SpeedButton2);
    SpeedButton2->setEnabled(true);
}

void Tmain_frm::processEvents() { QCoreApplication::processEvents(); }

void Tmain_frm::runReaderSetup() {
    // Without a display the error box has said it: a dialog nobody can close would hold the
    // program forever.
    if (environment_.withoutDisplay) return;
    openReaderSetup();
}

void Tmain_frm::closeMainWindow() { closeWhenRunReturns_ = true; }

void Tmain_frm::startCountdown(std::int64_t seconds) {
    countdown_ = static_cast<int>(
        std::clamp<std::int64_t>(seconds <= 0 ? kFallbackDelaySeconds : seconds, 1, std::numeric_limits<int>::max()));
    Timer2->start();
}

}  // namespace clockferry
