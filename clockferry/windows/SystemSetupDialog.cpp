/*
 * Fills a settings dialog on its first show and writes the fields back on Save. The constructor
 * builds the widgets and then connects their signals. loadOnShow reads the settings file, the
 * connection settings store and the live connection into the fields, and also refreshes the shared
 * state_. saveClicked writes the file and state_ first, then the store, and closes only when the
 * store was saved. A newly built connection string takes a separate path: it reaches the
 * connection and the registry at once, without waiting for Save.
 */
#include "clockferry/windows/SystemSetupDialog.h"

#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/DelayDisplay.h"
#include "clockferry/run/ExportSettings.h"
#include "common/BioStarConnectionString.h"
#include "common/ConnectionSettingsStore.h"
#include "common/EmployeeNumberFields.h"
#include "common/PasswordScrambler.h"
#include "platform/ProgramPaths.h"
#include "platform/SecretText.h"
#include "platform/odbc/OdbcConnection.h"
#include "ui/ConnectionStringBox.h"
#include "ui/ConnectionStringDialog.h"
#include "ui/DisplayText.h"
#include "ui/FileDialogColumns.h"
#include "ui/Glyphs.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"
#include "ui/MessageBoxSink.h"
#include "ui/ScreenPlacement.h"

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

constexpr int kSmallestDelay = static_cast<int>(kMinimumDelaySeconds);
constexpr int kLargestDelay = static_cast<int>(kMaximumDelaySeconds);
// Wide enough for the usual connection string; a longer one scrolls in its box, whole in
// its tooltip, and the dialog keeps its size.
constexpr int kDialogWidth = 560;

}  // namespace

// The environment, state and connection are held by reference, so they must outlive the dialog.
// The widgets are children of the dialog and Qt deletes them with it; the raw pointers to them own
// nothing.
SystemSetupDialog::SystemSetupDialog(QWidget* parent, const ClockferryEnvironment& environment, ClockferryState& state,
                                     platform::OdbcConnection& connection, QWidget* dataLinkParent)
    : QDialog(parent),
      environment_(environment),
      state_(state),
      connection_(connection),
      dataLinkParent_(dataLinkParent) {
    setObjectName("systemSetupDialog");
    setWindowTitle("SYSTEM SETUP");
    ui::keepCentredOnScreen(this);
    // No title-bar buttons: the dialog ends with Save or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(name);
        return widget;
    };
    connectionStringEdit = new QLineEdit(this);
    named(connectionStringEdit, "connectionStringEdit");
    ui::makeConnectionStringBox(connectionStringEdit, 0);
    buildConnectionStringButton = new QPushButton("...", this);
    named(buildConnectionStringButton, "buildConnectionStringButton");
    QFont bold = buildConnectionStringButton->font();
    bold.setBold(true);
    buildConnectionStringButton->setFont(bold);
    buildConnectionStringButton->setToolTip("Build Connection String");
    // With auto-default on, Qt lets Enter in a text field press one of the dialog's buttons. It is
    // turned off here and on Save and Cancel, so Enter while typing neither opens the builder nor
    // ends the dialog.
    buildConnectionStringButton->setAutoDefault(false);
    buildConnectionStringButton->setFixedWidth(32);

    employeeFieldList = new QComboBox(this);
    named(employeeFieldList, "employeeFieldList");
    // List positions follow the order of employeeNumberFields(): loading selects by the index
    // findEmployeeNumberField returns, and saving turns the current index back into a column
    // through EmployeeColumn::atIndex. Sorting or filtering this list would store a different
    // column.
    for (const auto& field : common::employeeNumberFields()) employeeFieldList->addItem(ui::fromBytes(field.label));
    cardPrefixEdit = new QLineEdit(this);
    named(cardPrefixEdit, "cardPrefixEdit");
    delaySpin = new QSpinBox(this);
    named(delaySpin, "delaySpin");
    delaySpin->setRange(kSmallestDelay, kLargestDelay);
    delaySpin->setValue(kSmallestDelay);
    delayText = new QLabel("seconds", this);
    named(delayText, "delayText");
    runPunchLoaderCheck = new QCheckBox(this);
    named(runPunchLoaderCheck, "runPunchLoaderCheck");
    punchLoaderPathEdit = new QLineEdit(this);
    named(punchLoaderPathEdit, "punchLoaderPathEdit");
    punchLoaderBrowseButton = new QToolButton(this);
    named(punchLoaderBrowseButton, "punchLoaderBrowseButton");
    ui::setStandardGlyph(punchLoaderBrowseButton, QStyle::SP_DirOpenIcon);
    punchLoaderBrowseButton->setToolTip("Browse");
    runMinimizedCheck = new QCheckBox(this);
    named(runMinimizedCheck, "runMinimizedCheck");
    userNameEdit = new QLineEdit(this);
    named(userNameEdit, "userNameEdit");
    passwordEdit = new QLineEdit(this);
    named(passwordEdit, "passwordEdit");
    // Every character shows as "#".
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setStyleSheet("lineedit-password-character: 35");
    saveButton = new QPushButton("&Save", this);
    named(saveButton, "saveButton");
    saveButton->setFlat(true);
    ui::setStandardGlyph(saveButton, QStyle::SP_DialogSaveButton);
    cancelButton = new QPushButton("&Cancel", this);
    named(cancelButton, "cancelButton");
    cancelButton->setFlat(true);
    ui::setStandardGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    saveButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    // Each StoredText wraps a line edit that must already exist, so these members are optional and
    // are filled here, not in the initializer list. loadOnShow and saveClicked dereference them
    // without a check.
    cardPrefix_.emplace(cardPrefixEdit, "Card # prefix");
    punchLoaderPath_.emplace(punchLoaderPathEdit, "Punch Loader location");
    userName_.emplace(userNameEdit, "Username");
    password_.emplace(passwordEdit, "Password");

    auto* grid = new QGridLayout;
    int row = 0;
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
    addRow("Connection String :", connectionStringEdit, buildConnectionStringButton);
    addRow("Employee Number Field :", employeeFieldList);
    addRow("Card # prefix :", cardPrefixEdit);
    addRow("Timed Delay Duration :", delaySpin, delayText);
    addRow("Run Punch Loader :", runPunchLoaderCheck);
    addRow("Punch Loader location :", punchLoaderPathEdit, punchLoaderBrowseButton);
    addRow("Minimize Punch Loader :", runMinimizedCheck);
    addRow("Username :", userNameEdit);
    addRow("Password :", passwordEdit);
    // The delay text changes with the value. This reserved width counts in the size fitSize fixes
    // below, so it has to be set before that call.
    delayText->setMinimumWidth(250);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    fitSize();

    connect(saveButton, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(buildConnectionStringButton, &QPushButton::clicked, this, [this] { buildConnectionStringClicked(); });
    connect(connectionStringEdit, &QLineEdit::textChanged, this, [this] { employeeFieldChanged(); });
    connect(delaySpin, &QSpinBox::valueChanged, this, [this] { delayChanged(); });
    connect(punchLoaderBrowseButton, &QToolButton::clicked, this, [this] { browsePunchloader(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    connectionStringEdit->setFocus();
}

// Qt can send a dialog more than one show event, for instance when it is hidden and shown again.
// shown_ limits the load to the first, so text typed since then is not overwritten.
void SystemSetupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        loadOnShow();
    }
}

// Reading also replaces state_.punchLoader and state_.delaySeconds with what the file holds, so
// opening the dialog refreshes them even when it is later cancelled.
void SystemSetupDialog::loadOnShow() {
    ui::runGuarded(*environment_.boxes, [&] {
        const std::string& settingsPath = environment_.settingsPath;
        cardPrefix_->show(readCardPrefix(settingsPath));
        state_.punchLoader = readPunchLoaderSettings(settingsPath, environment_.programFolder);
        runPunchLoaderCheck->setChecked(state_.punchLoader.run);
        runMinimizedCheck->setChecked(state_.punchLoader.minimized);
        punchLoaderPath_->show(state_.punchLoader.path);
        employeeFieldList->setCurrentIndex(
            common::findEmployeeNumberField(common::readEmployeeNumberField(settingsPath)));
        // state_ keeps the delay as read, while the box shows it clamped to its range: a value
        // below kSmallestDelay would show as kSmallestDelay. Only Save puts the shown value into
        // state_ and the file.
        state_.delaySeconds = readDelay(settingsPath);
        delaySpin->setValue(
            static_cast<int>(std::clamp<std::int64_t>(state_.delaySeconds, kSmallestDelay, kLargestDelay)));
        // setValue emits valueChanged only for a different value. A stored delay equal to the
        // starting kSmallestDelay would leave the text at "seconds", hence the direct call.
        delayChanged();

        ui::MessageBoxSink sink(*environment_.boxes);
        common::ConnectionSettingsStore store(common::StoreConfiguration::Clockferry, environment_.stateFolder(),
                                              environment_.registryRoot, sink);
        store.load();
        userName_->show(store.userName);
        password_->show(common::unscramblePassword(store.password));

        // Filling the box can fire textChanged, which sets connectionStringChanged through
        // employeeFieldChanged. The flag is therefore cleared after this call; clearing it before
        // would make an untouched dialog count as changed and forget the event codes on Save.
        showConnectionString();
        connectionStringChanged = false;
    });
}

void SystemSetupDialog::showConnectionString() {
    // The box's change event fires only when the text shown really changes.
    ui::showConnectionString(connectionStringEdit, connection_.connectionString());
}

// The layout is activated first so that sizeHint() reflects the rows just added. kDialogWidth is a
// minimum: a hint of 500 gives a width of 560, a hint of 600 gives 600. The height is the hint's
// own.
void SystemSetupDialog::fitSize() {
    layout()->activate();
    setFixedSize(std::max(kDialogWidth, sizeHint().width()), sizeHint().height());
}

void SystemSetupDialog::saveClicked() {
    ui::runGuarded(*environment_.boxes, [&] {
        // Starts from QDialog::Rejected, so a save that stops early leaves no accepted result
        // behind; accept() is reached only at the very end.
        setResult(0);
        const std::string& settingsPath = environment_.settingsPath;
        // Every typed text is taken before anything is written: one the code page cannot hold
        // stops the save whole, not half-way.
        const std::string cardPrefix = cardPrefix_->bytes();
        const std::string punchLoaderPath = punchLoaderPath_->bytes();
        const std::string userName = userName_->bytes();
        platform::Secret password(password_->bytes());
        writeCardPrefix(settingsPath, cardPrefix);
        state_.punchLoader = {runPunchLoaderCheck->isChecked(), runMinimizedCheck->isChecked(), punchLoaderPath};
        writePunchLoaderSettings(settingsPath, state_.punchLoader);
        // Without a selection (a stored column outside the twenty, none picked) the stored
        // name is kept: there is no column to write in its place.
        if (auto column = common::EmployeeColumn::atIndex(employeeFieldList->currentIndex()))
            common::writeEmployeeNumberField(settingsPath, *column);
        state_.delaySeconds = delaySpin->value();
        writeDelay(settingsPath, state_.delaySeconds);

        ui::MessageBoxSink sink(*environment_.boxes);
        common::ConnectionSettingsStore store(common::StoreConfiguration::Clockferry, environment_.stateFolder(),
                                              environment_.registryRoot, sink);
        // The stored settings are loaded before the two fields are replaced, so save() works from
        // what is already stored and not from an empty store.
        store.load();
        store.userName = userName;
        // The counterpart of the unscramblePassword call in loadOnShow: the two must change
        // together, or the dialog would show a different password from the one typed.
        store.password = common::scramblePassword(password.reveal());
        if (!store.save()) {
            // A connection file that could not be written has been reported by the store; a
            // registry key that could not be opened is reported nowhere else. Either way
            // nothing is saved, and closing would say otherwise.
            if (!store.keyFailure().empty())
                environment_.boxes->error("The user name and password have not been saved.\r" + store.keyFailure());
            return;
        }

        // Reached only once the store has saved. After a failed save the flag stays set, so a
        // later successful Save still forgets the codes.
        if (connectionStringChanged) forgetEventCodes(settingsPath);
        accept();
    });
}

void SystemSetupDialog::cancelClicked() {
    ui::runGuarded(*environment_.boxes, [&] { reject(); });
}

void SystemSetupDialog::buildConnectionStringClicked() {
    ui::runGuarded(*environment_.boxes, [&] {
        // A builder supplied in the environment takes the place of the standard one. Both start
        // from the connection's present string and are given dataLinkParent_, not this dialog, as
        // their window.
        std::string built =
            environment_.buildConnectionString
                ? environment_.buildConnectionString(dataLinkParent_, connection_.connectionString())
                : ui::buildConnectionString(dataLinkParent_, connection_.connectionString(), *environment_.boxes);
        // The string is read back from the connection for display and storage, so both use what
        // the connection holds. A failed registry write is reported but leaves the connection on
        // the new string, and Cancel does not take it back.
        connection_.setConnectionString(built);
        showConnectionString();
        std::string whyNot;
        if (!common::writeConnectionString(environment_.registryRoot, connection_.connectionString(), whyNot))
            environment_.boxes->error(
                "The connection string has not been saved: this run uses it, the next start will not.\r" + whyNot);
    });
}

// Runs on each text change of connectionStringEdit, including the one loadOnShow causes and then
// clears. Nothing here compares texts, so typing a change and undoing it still counts as changed.
void SystemSetupDialog::employeeFieldChanged() { connectionStringChanged = true; }

void SystemSetupDialog::delayChanged() {
    ui::runGuarded(*environment_.boxes,
                   [&] { delayText->setText(ui::fromBytes(delayDisplayText(delaySpin->value()))); });
}

void SystemSetupDialog::browsePunchloader() {
    ui::runGuarded(*environment_.boxes, [&] {
        // Programs carry no ".exe" here, so the programs' filter ("*") lists every file, and
        // nothing is left out for its permission bits: a loader reached through a link, on a
        // share or not yet marked executable must still be choosable.
        QFileDialog dialog(this, "Punch Loader location");
        dialog.setObjectName("PunchLoaderBrowse");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QString("All programs (*%1)").arg(platform::executableSuffix()));
        dialog.setDefaultSuffix(QString::fromLatin1(platform::executableSuffix()));
        ui::showColumnsWhole(&dialog);
        // The current path is preselected when there is one. The choice changes only the text
        // field and reaches state_ and the settings file through Save; a cancelled dialog leaves
        // the field as it was.
        if (!punchLoaderPathEdit->text().isEmpty()) dialog.selectFile(punchLoaderPathEdit->text());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            punchLoaderPathEdit->setText(dialog.selectedFiles().front());
    });
}

}  // namespace clockferry
