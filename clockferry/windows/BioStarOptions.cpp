/*
 * Shows and edits the export's settings, the user name and password, and the BioStar connection
 * string. The constructor only builds empty controls; the first show fills them from the settings
 * file, the store and the connection, refreshing the shared state on the way. Save writes the
 * fields back to the same places and accepts only when the store has been saved. The connection
 * string takes a separate path: it is applied and stored as soon as it is built, and Save uses
 * only the note that it changed, to forget the stored event codes.
 */
#include "clockferry/windows/BioStarOptions.h"

#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/DelayDisplay.h"
#include "clockferry/run/ExportSettings.h"
#include "common/BioStarConnectionString.h"
#include "common/EmployeeNumberFields.h"
#include "common/PasswordScrambler.h"
#include "common/untRegistryStore.h"
#include "platform/ProgramPaths.h"
#include "platform/odbc/OdbcConnection.h"
#include "ui/ConnectionStringBox.h"
#include "ui/ConnectionStringDialog.h"
#include "ui/DisplayText.h"
#include "ui/Glyphs.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"
#include "ui/MessageBoxSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace clockferry {

namespace {

using namespace settings;

// QSpinBox works in int while the delay is held as std::int64_t, so both limits are narrowed once
// here. The range of the box and the clamp in FormShow must use the same pair.
constexpr int kSmallestDelay = static_cast<int>(kMinimumDelaySeconds);
constexpr int kLargestDelay = static_cast<int>(kMaximumDelaySeconds);
// Wide enough for the usual connection string; a longer one widens the dialog to show it whole.
constexpr int kDialogWidth = 560;

}  // namespace

// No stored value is read here, so a failure to read one arises in FormShow, where it is guarded.
// The dialog that builds a connection string gets dataLinkParent as its parent.
TfrmSytemSetup::TfrmSytemSetup(QWidget* parent, const ClockferryEnvironment& environment, ClockferryState& state,
                               platform::OdbcConnection& connection, QWidget* dataLinkParent)
    : QDialog(parent),
      environment_(environment),
      state_(state),
      connection_(connection),
      dataLinkParent_(dataLinkParent) {
    setObjectName("frmSytemSetup");
    setWindowTitle("SYSTEM SETUP");
    // No title-bar buttons: the dialog ends with Save or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(name);
        return widget;
    };
    edConnectionString = new QLineEdit(this);
    named(edConnectionString, "edConnectionString");
    ui::makeConnectionStringBox(edConnectionString, 0);
    Button1 = new QPushButton("...", this);
    named(Button1, "Button1");
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    Button1->setToolTip("Build Connection String");
    // A push button in a QDialog is an auto-default button unless told otherwise, and Enter in a
    // field could then press it. Enter while typing must not open the connection string builder,
    // nor save or cancel further down.
    Button1->setAutoDefault(false);
    Button1->setFixedWidth(32);

    cbbCustomField = new QComboBox(this);
    named(cbbCustomField, "cbbCustomField");
    // The items keep the order of the field table, because the row number is the link to it:
    // FormShow selects by the index that FindEmployeeNumberField returns, and Save turns the
    // current index back into a column with atIndex. Sorting the box or adding an item in front
    // would pick the wrong column.
    for (const auto& field : common::EmployeeNumberFields()) cbbCustomField->addItem(ui::fromBytes(field.label));
    Edit1 = new QLineEdit(this);
    named(Edit1, "Edit1");
    seDelayTime = new QSpinBox(this);
    named(seDelayTime, "seDelayTime");
    seDelayTime->setRange(kSmallestDelay, kLargestDelay);
    seDelayTime->setValue(kSmallestDelay);
    Label8 = new QLabel("seconds", this);
    named(Label8, "Label8");
    cbRunPunchloader = new QCheckBox(this);
    named(cbRunPunchloader, "cbRunPunchloader");
    edPunchloaderLocation = new QLineEdit(this);
    named(edPunchloaderLocation, "edPunchloaderLocation");
    edPunchloaderLocationBrowse = new QToolButton(this);
    named(edPunchloaderLocationBrowse, "edPunchloaderLocationBrowse");
    ui::setStandardGlyph(edPunchloaderLocationBrowse, QStyle::SP_DirOpenIcon);
    edPunchloaderLocationBrowse->setToolTip("Browse");
    cbRunPunchloaderMinimized = new QCheckBox(this);
    named(cbRunPunchloaderMinimized, "cbRunPunchloaderMinimized");
    edUsername = new QLineEdit(this);
    named(edUsername, "edUsername");
    edPassword = new QLineEdit(this);
    named(edPassword, "edPassword");
    // Every character shows as "#".
    edPassword->setEchoMode(QLineEdit::Password);
    // 35 is the character code of "#"; the style property has an effect only while the echo mode
    // masks the text.
    edPassword->setStyleSheet("lineedit-password-character: 35");
    BitBtn1 = new QPushButton("&Save", this);
    named(BitBtn1, "BitBtn1");
    BitBtn1->setFlat(true);
    ui::setStandardGlyph(BitBtn1, QStyle::SP_DialogSaveButton);
    BitBtn2 = new QPushButton("&Cancel", this);
    named(BitBtn2, "BitBtn2");
    BitBtn2->setFlat(true);
    ui::setStandardGlyph(BitBtn2, QStyle::SP_DialogCancelButton);
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    // FormShow and Save reach these four fields through the wrappers, show() to fill and bytes()
    // to read, and dereference them without a test, so they must exist before the dialog is shown.
    cardPrefix_.emplace(Edit1);
    punchLoaderPath_.emplace(edPunchloaderLocation);
    userName_.emplace(edUsername);
    password_.emplace(edPassword);

    auto* grid = new QGridLayout;
    int row = 0;
    // Each call takes the next grid row through the captured counter, so the order of the calls is
    // the order on screen: the connection string lands in row 0 and the password in row 8. An
    // extra widget shares the field's cell, with the field taking the spare width.
    auto addRow = [&](const char* caption, QWidget* field, QWidget* extra = nullptr) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        if (extra) {
            auto* line = new QHBoxLayout;
            line->addWidget(field, 1);
            line->addWidget(extra);
            grid->addLayout(line, row, 1);
        } else {
            grid->addWidget(field, row, 1);
        }
        ++row;
    };
    addRow("Connection String :", edConnectionString, Button1);
    addRow("Employee Number Field :", cbbCustomField);
    addRow("Card # prefix :", Edit1);
    addRow("Timed Delay Duration :", seDelayTime, Label8);
    addRow("Run Punch Loader :", cbRunPunchloader);
    addRow("Punch Loader location :", edPunchloaderLocation, edPunchloaderLocationBrowse);
    addRow("Minimize Punch Loader :", cbRunPunchloaderMinimized);
    addRow("Username :", edUsername);
    addRow("Password :", edPassword);
    // Reserves room for the delay text that seDelayTimeChange puts here later; the dialog has a
    // fixed size and is not fitted again when that text changes.
    Label8->setMinimumWidth(250);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    fitSize();

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(edConnectionString, &QLineEdit::textChanged, this, [this] { ComboBox1Change(); });
    connect(seDelayTime, &QSpinBox::valueChanged, this, [this] { seDelayTimeChange(); });
    connect(edPunchloaderLocationBrowse, &QToolButton::clicked, this, [this] { browsePunchloader(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    edConnectionString->setFocus();
}

// The fields are filled at the first show only; a later show event must not overwrite what the
// user has typed.
void TfrmSytemSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmSytemSetup::FormShow() {
    ui::runGuarded(*environment_.boxes, [&] {
        const std::string& settingsPath = environment_.settingsPath;
        cardPrefix_->show(readCardPrefix(settingsPath));
        // The shared state takes the stored values already at opening, before anything is saved;
        // the same holds for the delay below.
        state_.punchLoader = readPunchLoaderSettings(settingsPath, environment_.programFolder);
        cbRunPunchloader->setChecked(state_.punchLoader.run);
        cbRunPunchloaderMinimized->setChecked(state_.punchLoader.minimized);
        punchLoaderPath_->show(state_.punchLoader.path);
        cbbCustomField->setCurrentIndex(common::FindEmployeeNumberField(readEmployeeColumnName(settingsPath)));
        state_.delaySeconds = readDelay(settingsPath);
        // A stored delay below the range shows as kSmallestDelay and one above it as
        // kLargestDelay, while state_.delaySeconds keeps the stored number until Save replaces it
        // with the one shown.
        seDelayTime->setValue(
            static_cast<int>(std::clamp<std::int64_t>(state_.delaySeconds, kSmallestDelay, kLargestDelay)));
        // Called directly because valueChanged stays silent when the value is the same: the box
        // starts at kSmallestDelay, so a stored delay equal to it would leave the label at its
        // initial "seconds".
        seDelayTimeChange();

        ui::MessageBoxSink sink(*environment_.boxes);
        common::TRegistryStore store(common::StoreConfiguration::Clockferry, environment_.programFolder,
                                     environment_.registryRoot, sink);
        store.LoadSettings();
        userName_->show(store.UserName);
        password_->show(common::UnscramblePassword(store.Password));

        showConnectionString();
        // Must come after showConnectionString, whose new text fires ComboBox1Change and sets the
        // flag; from here on it records only changes made while the dialog is open.
        ConnectionStringChanged = false;
    });
}

void TfrmSytemSetup::showConnectionString() {
    // The box's change event fires only when the text shown really changes.
    ui::showConnectionString(edConnectionString, connection_.connectionString());
    fitSize();
}

void TfrmSytemSetup::fitSize() {
    // Nested layouts keep their old measure until the layout is activated again.
    layout()->invalidate();
    layout()->activate();
    // The width is at least kDialogWidth: a hint of 480 gives 560, a hint of 700 gives 700. The
    // hint is right only after the activation above.
    setFixedSize(std::max(kDialogWidth, sizeHint().width()), sizeHint().height());
}

// An exception in any step ends the handler before accept(), so the dialog stays open. The shared
// state is updated along with the file, so the main window has the new values without reading them
// again.
void TfrmSytemSetup::BitBtn1Click() {
    ui::runGuarded(*environment_.boxes, [&] {
        setResult(0);
        const std::string& settingsPath = environment_.settingsPath;
        writeCardPrefix(settingsPath, cardPrefix_->bytes());
        state_.punchLoader = {cbRunPunchloader->isChecked(), cbRunPunchloaderMinimized->isChecked(),
                              punchLoaderPath_->bytes()};
        writePunchLoaderSettings(settingsPath, state_.punchLoader);
        // Without a selection (a stored column outside the twenty, none picked) the stored
        // name is kept: there is no column to write in its place.
        if (auto column = common::EmployeeColumn::atIndex(cbbCustomField->currentIndex()))
            writeEmployeeColumn(settingsPath, *column);
        state_.delaySeconds = seDelayTime->value();
        writeDelay(settingsPath, state_.delaySeconds);

        ui::MessageBoxSink sink(*environment_.boxes);
        common::TRegistryStore store(common::StoreConfiguration::Clockferry, environment_.programFolder,
                                     environment_.registryRoot, sink);
        // This is a new store, not the one FormShow read, so it is loaded before two of its fields
        // are replaced; its other fields go into the save as loaded.
        store.LoadSettings();
        store.UserName = userName_->bytes();
        store.Password = common::ScramblePassword(password_->bytes());
        if (!store.SaveSettings()) {
            // A connection file that could not be written has been reported by the store; a
            // registry key that could not be opened is reported nowhere else. Either way
            // nothing is saved, and closing would say otherwise.
            if (!store.keyFailure().empty())
                environment_.boxes->error("The user name and password have not been saved.\r" + store.keyFailure());
            return;
        }

        // The event kinds are read from the connected database, so codes ticked for one need not
        // fit another. The flag tells that the text changed at some point: going from A to B and
        // back to A still forgets them.
        if (ConnectionStringChanged) forgetEventCodes(settingsPath);
        accept();
    });
}

void TfrmSytemSetup::BitBtn2Click() {
    ui::runGuarded(*environment_.boxes, [&] { reject(); });
}

void TfrmSytemSetup::Button1Click() {
    ui::runGuarded(*environment_.boxes, [&] {
        std::string built =
            environment_.buildConnectionString
                ? environment_.buildConnectionString(dataLinkParent_, connection_.connectionString())
                : ui::buildConnectionString(dataLinkParent_, connection_.connectionString(), *environment_.boxes);
        // The connection comes first because the box and the registry both take their text from
        // it, which keeps all three the same. If the registry write fails, the connection still
        // holds the new string.
        connection_.setConnectionString(built);
        showConnectionString();
        std::string whyNot;
        if (!common::writeConnectionString(environment_.registryRoot, connection_.connectionString(), whyNot))
            environment_.boxes->error(
                "The connection string has not been saved: this run uses it, the next start will not.\r" + whyNot);
    });
}

// Serves the connection string's line edit, not a combo box, and fires for text set by code as
// well as typed text.
void TfrmSytemSetup::ComboBox1Change() { ConnectionStringChanged = true; }

void TfrmSytemSetup::seDelayTimeChange() {
    ui::runGuarded(*environment_.boxes,
                   [&] { Label8->setText(ui::fromBytes(delayDisplayText(seDelayTime->value()))); });
}

void TfrmSytemSetup::browsePunchloader() {
    ui::runGuarded(*environment_.boxes, [&] {
        // Programs carry no ".exe" here, so the programs' filter ("*") lists every file, and
        // nothing is left out for its permission bits: a loader reached through a link, on a
        // share or not yet marked executable must still be choosable.
        QFileDialog dialog(this, "Punch Loader location");
        dialog.setObjectName("PunchLoaderBrowse");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QString("All programs (*%1)").arg(platform::executableSuffix()));
        dialog.setDefaultSuffix(QString::fromLatin1(platform::executableSuffix()));
        if (!edPunchloaderLocation->text().isEmpty()) dialog.selectFile(edPunchloaderLocation->text());
        // The choice only fills the box; the shared state and the settings file take it at Save.
        // Cancelling the file dialog leaves the old path.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            edPunchloaderLocation->setText(dialog.selectedFiles().front());
    });
}

}  // namespace clockferry
