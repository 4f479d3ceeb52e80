/*
 * Lets the user put an ODBC connection string together from separate fields and try it out. A
 * given string is parsed into parts, which fill the fields; from then on any change composes the
 * parts again for a masked preview, while OK and the connection test use the string with its real
 * password. Fields are read through StoredText, which returns code page bytes and throws
 * TextRefused for a character the code page lacks. The button handlers run in runGuarded, which
 * turns such a failure into a box, whereas updateState catches it itself and shows it in the
 * preview.
 */
#include "ui/ConnectionStringDialog.h"
#include "ui/ScreenPlacement.h"

#include "platform/odbc/ConnectionTest.h"
#include "platform/odbc/OdbcCatalog.h"
#include "ui/DisplayText.h"
#include "ui/HandlerGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {
namespace {

// Lines of the preview: a string of the usual length shows whole.
constexpr int kPreviewLines = 4;

// Builds a list box that also takes a typed name, as a driver or data source may be wanted that is
// not in the list. NoInsert keeps Enter from adding the typed text to the list.
QComboBox* makeNameBox(const std::vector<std::string>& names, const char* objectName) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : names) box->addItem(fromBytes(name));
    // Adding the first item to an empty list box selects it. Clearing the selection and the text
    // keeps the first name from looking like the user's choice.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    box->setMinimumContentsLength(28);
    return box;
}

QLineEdit* makeEdit(const char* objectName) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

// A name typed into a list box counts without the blanks around it.
std::string nameBytes(const StoredText& name, const QComboBox* box) {
    return name.bytesOf(box->currentText().trimmed());
}

}  // namespace

// Runs the dialog modally. Cancelling returns initial byte for byte, so the caller cannot tell it
// from an unchanged string. After OK the fields have already been read once without a refusal, so
// composing them again here gives the accepted string.
std::string buildConnectionString(QWidget* parent, const std::string& initial, MessageBoxes& boxes) {
    ConnectionStringDialog dialog(initial, boxes, parent);
    if (dialog.exec() != QDialog::Accepted) return initial;
    return dialog.connectionString();
}

// Reads the installed drivers and data sources once, when the dialog is made; the constructor
// below takes the lists as given, so it can run without asking the system for them.
ConnectionStringDialog::ConnectionStringDialog(const std::string& initial, MessageBoxes& boxes, QWidget* parent)
    : ConnectionStringDialog(initial, boxes, platform::installedOdbcDrivers(), platform::odbcDataSources(), parent) {}

// The order of the steps matters: widgets first, then the StoredText objects bound to them, then
// the signals, and the initial string last. updateState reads the fields through those objects, so
// a signal connected and fired before they exist would use an empty optional.
ConnectionStringDialog::ConnectionStringDialog(const std::string& initial, MessageBoxes& boxes,
                                               const std::vector<std::string>& drivers,
                                               const std::vector<std::string>& dataSources, QWidget* parent)
    : QDialog(parent), boxes_(boxes) {
    setObjectName(QStringLiteral("ConnectionStringDialog"));
    setWindowTitle(QStringLiteral("Build Connection String"));
    keepCentredOnScreen(this);
    setMinimumWidth(560);

    driverChoice_ = new QRadioButton(QStringLiteral("&Driver :"));
    driverChoice_->setObjectName(QStringLiteral("driverChoice"));
    dataSourceChoice_ = new QRadioButton(QStringLiteral("Data &source :"));
    dataSourceChoice_->setObjectName(QStringLiteral("dataSourceChoice"));
    driverBox_ = makeNameBox(drivers, "driverBox");
    dataSourceBox_ = makeNameBox(dataSources, "dataSourceBox");
    serverEdit_ = makeEdit("serverEdit");
    databaseEdit_ = makeEdit("databaseEdit");
    userEdit_ = makeEdit("userEdit");
    passwordEdit_ = makeEdit("passwordEdit");
    passwordEdit_->setEchoMode(QLineEdit::Password);
    optionsEdit_ = makeEdit("optionsEdit");
    optionsEdit_->setPlaceholderText(QStringLiteral("key=value;key=value"));
    // The whole string, wrapped over as many lines as it takes (a long one scrolls).
    previewEdit_ = new QPlainTextEdit;
    previewEdit_->setObjectName(QStringLiteral("previewEdit"));
    previewEdit_->setReadOnly(true);
    // Lines break between the string's parts where they can ("PWD=********" stays whole),
    // inside one only when it is longer than a line.
    previewEdit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    previewEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    previewEdit_->setTabChangesFocus(true);
    // Room for the lines, the document's margins, and the pixel the editor keeps below its
    // last line before it counts that line as out of view.
    const int margin = static_cast<int>(previewEdit_->document()->documentMargin());
    // With a line spacing of 16, a frame of 1 and a margin of 4 pixels this is 16 * 4 + 2 * (1 +
    // 4) + 2 = 76.
    previewEdit_->setFixedHeight(previewEdit_->fontMetrics().lineSpacing() * kPreviewLines +
                                 2 * (previewEdit_->frameWidth() + margin) + 2);
    // The second argument is the field's name as a refusal quotes it, so it should match the label
    // the user sees.
    driver_.emplace(driverBox_, "Driver");
    dataSource_.emplace(dataSourceBox_, "Data source");
    server_.emplace(serverEdit_, "Server");
    database_.emplace(databaseEdit_, "Database");
    user_.emplace(userEdit_, "User name");
    password_.emplace(passwordEdit_, "Password");
    options_.emplace(optionsEdit_, "Further options");

    auto* databaseBrowse = new QToolButton;
    databaseBrowse->setObjectName(QStringLiteral("databaseBrowse"));
    databaseBrowse->setText(QStringLiteral("..."));
    databaseBrowse->setToolTip(QStringLiteral("Choose a database file"));
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(databaseEdit_);
    databaseRow->addWidget(databaseBrowse);

    auto* form = new QFormLayout;
    form->addRow(driverChoice_, driverBox_);
    form->addRow(dataSourceChoice_, dataSourceBox_);
    form->addRow(QStringLiteral("Se&rver :"), serverEdit_);
    // addRow makes a field the buddy of its label only when the field is a widget. This row holds
    // a layout, so the label is made by hand and given its buddy; otherwise Alt+B would not reach
    // the edit.
    auto* databaseLabel = new QLabel(QStringLiteral("Data&base :"));
    databaseLabel->setBuddy(databaseEdit_);
    form->addRow(databaseLabel, databaseRow);
    form->addRow(QStringLiteral("&User name :"), userEdit_);
    form->addRow(QStringLiteral("&Password :"), passwordEdit_);
    form->addRow(QStringLiteral("Further &options :"), optionsEdit_);
    form->addRow(QStringLiteral("Connection string :"), previewEdit_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    // The action role keeps a click from emitting accepted or rejected, so the dialog stays open
    // after a test.
    auto* testButton = buttons->addButton(QStringLiteral("&Test connection"), QDialogButtonBox::ActionRole);
    testButton->setObjectName(QStringLiteral("testButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Goes to okClicked and not straight to accept, because the fields have to be checked before
    // the dialog may close.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { okClicked(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(testButton, &QPushButton::clicked, this, [this] { testConnectionClicked(); });
    connect(databaseBrowse, &QToolButton::clicked, this, [this] { browseDatabaseClicked(); });
    // A switch toggles both buttons, one off and one on, so updateState runs twice; it only
    // derives its output from the fields, so repeating it does no harm.
    for (QRadioButton* choice : {driverChoice_, dataSourceChoice_}) {
        connect(choice, &QRadioButton::toggled, this, [this] { updateState(); });
    }
    for (QComboBox* box : {driverBox_, dataSourceBox_}) {
        // Sent for typing as well as for a pick from the list, so one signal covers both.
        connect(box, &QComboBox::editTextChanged, this, [this] { updateState(); });
    }
    for (QLineEdit* edit : {serverEdit_, databaseEdit_, userEdit_, passwordEdit_, optionsEdit_}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { updateState(); });
    }

    setConnectionString(initial);
}

// Reads the fields into parts. Only the chosen one of driver and data source is filled in; the
// other stays empty even if its disabled box still shows a name. Throws TextRefused at the first
// field with a character outside the code page, in the order read here.
platform::ConnectionStringParts ConnectionStringDialog::parts() const {
    platform::ConnectionStringParts parts;
    if (dataSourceChoice_->isChecked()) {
        parts.dataSource = nameBytes(*dataSource_, dataSourceBox_);
    } else {
        parts.driver = nameBytes(*driver_, driverBox_);
    }
    parts.server = server_->bytes();
    parts.database = database_->bytes();
    parts.user = user_->bytes();
    parts.password = password_->bytes();
    parts.options = options_->bytes();
    return parts;
}

std::string ConnectionStringDialog::connectionString() const { return platform::composeConnectionString(parts()); }

void ConnectionStringDialog::setConnectionString(const std::string& text) {
    const platform::ConnectionStringParts parts = platform::parseConnectionString(text);
    // The data source is chosen only when it stands alone. A string that names both, or neither,
    // selects the driver; with both, the data source's name still appears in its disabled box but
    // is left out of the composed string.
    const bool useDataSource = parts.driver.empty() && !parts.dataSource.empty();
    (useDataSource ? dataSourceChoice_ : driverChoice_)->setChecked(true);
    driver_->show(parts.driver);
    dataSource_->show(parts.dataSource);
    server_->show(parts.server);
    database_->show(parts.database);
    user_->show(parts.user);
    password_->show(parts.password);
    options_->show(parts.options);
    // The fields filled above have already triggered updates with the parts half shown. This last
    // call makes the preview match the whole string, even where a field kept its text and sent no
    // signal.
    updateState();
}

void ConnectionStringDialog::testConnectionClicked() {
    ui::runGuarded(boxes_, [&] {
        // Composed before the wait cursor is set, so a refused field leaves no cursor to restore.
        const std::string text = connectionString();
        // Override cursors are stacked, so each one set needs exactly one restore. It is taken
        // back on both ways out: on failure before the exception goes on to runGuarded, on success
        // before a box opens, so that the user does not meet a wait cursor over the OK button.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        platform::ConnectionTestResult result;
        try {
            result = platform::testConnection(text);
        } catch (...) {
            QGuiApplication::restoreOverrideCursor();
            throw;
        }
        QGuiApplication::restoreOverrideCursor();
        // Real boxes go over this dialog rather than over the window that opened it, where they
        // could end up behind it; any other boxes (a test's) are used as given.
        QtMessageBoxes overThisDialog(this);
        MessageBoxes& boxes = dynamic_cast<QtMessageBoxes*>(&boxes_) ? overThisDialog : boxes_;
        // Ordered from the most specific outcome to the least. A missing file also has a target,
        // so it is tested before the general target branch, and its text leaves out the driver's
        // message.
        if (result.succeeded) {
            boxes.information("Test connection succeeded.");
        } else if (result.missingFile) {
            boxes.error("Test connection failed: " + result.target + " does not exist");
        } else if (!result.target.empty()) {
            boxes.error("Test connection failed: " + result.target + " could not be opened.\n" + result.message);
        } else {
            boxes.error("Test connection failed.\n" + result.message);
        }
    });
}

void ConnectionStringDialog::browseDatabaseClicked() {
    runGuarded(boxes_, [&] {
        // The current text is where the file dialog starts. Cancelling returns an empty path,
        // which must not wipe the field; a chosen path sets the text, and the edit's own signal
        // then refreshes the preview.
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Database file"), databaseEdit_->text());
        if (!path.isEmpty()) databaseEdit_->setText(path);
    });
}

// Called from signals on every keystroke and outside runGuarded, so a refusal has to be caught
// here: a box for each typed character would be unusable, and an exception must not pass through
// Qt. It changes no field's text, so it cannot set itself off again.
void ConnectionStringDialog::updateState() {
    driverBox_->setEnabled(driverChoice_->isChecked());
    dataSourceBox_->setEnabled(dataSourceChoice_->isChecked());
    QString preview;
    try {
        // Composed from the same parts as connectionString(), but in the masked form, since the
        // preview is readable on the screen.
        preview = previewText(fromBytes(platform::composeMaskedConnectionString(parts())));
    } catch (const TextRefused& refused) {
        // Said again, in a box, at OK; here while the user types.
        preview = QString::fromStdString(refused.what());
    }
    previewEdit_->setPlainText(preview);
}

// parts() is called only to see whether it throws; its result is dropped. On a refusal runGuarded
// shows the box and returns false, so accept() is skipped.
void ConnectionStringDialog::okClicked() {
    // A field the code page cannot hold is named, and the dialog stays open to correct it.
    if (runGuarded(boxes_, [&] { (void)parts(); })) accept();
}

// Returns the text for display only: "A=1;B=2" comes back one character longer, with an invisible
// one between ";" and "B". It must not be parsed or stored as a connection string.
QString previewText(const QString& connectionString) {
    // A ";" ends a part: a zero-width space after it lets the line break there, which the
    // line breaker would not do before a letter.
    QString text;
    // Room for one added character in every eight; a string with more parts than that just makes
    // the text grow.
    text.reserve(connectionString.size() + connectionString.size() / 8);
    for (QChar c : connectionString) {
        text += c;
        if (c == QLatin1Char(';')) text += QChar(0x200B);
    }
    return text;
}

}  // namespace ui
