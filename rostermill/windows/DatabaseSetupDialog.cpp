/*
 * Shows, rebuilds and saves the connection string held by the caller's connection object, which is
 * the only copy the dialog works on. Data runs one way into the text box: connection_ is read on a
 * program-made show and after a build, and the box is never read back. A build closes the
 * connection, hands its string to the builder callback and stores the answer in connection_ at
 * once. Save writes from connection_ to the registry and accepts only if that succeeds. The window
 * size is fixed once, during construction.
 */
#include "rostermill/windows/DatabaseSetupDialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/BioStarConnectionString.h"
#include "platform/odbc/OdbcConnection.h"
#include "rostermill/windows/FlatButton.h"
#include "ui/ConnectionStringBox.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"
#include "ui/ScreenPlacement.h"

namespace rostermill {

namespace {

// The box's width; a longer string scrolls in it, whole in its tooltip, and the dialog keeps
// its size.
constexpr int kBoxWidth = 320;
// The smallest width and height the dialog takes; fitSize goes beyond them only where the layout
// asks for more.
constexpr int kDialogWidth = 480;
constexpr int kDialogHeight = 110;

}  // namespace

// The dialog keeps references to connection and boxes and a plain pointer to builderParent, so
// those objects must outlive it. It owns its copies of the registry root and the builder.
DatabaseSetupDialog::DatabaseSetupDialog(platform::OdbcConnection& connection, std::string registryRoot,
                                         ui::MessageBoxes& boxes, ConnectionStringBuilder builder,
                                         QWidget* builderParent, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      connection_(connection),
      registryRoot_(std::move(registryRoot)),
      boxes_(boxes),
      builder_(std::move(builder)),
      builderParent_(builderParent) {
    setWindowTitle(QStringLiteral("Database Setup"));
    ui::keepCentredOnScreen(this);

    // The label, the box and the button are created in the order they appear, which is also Qt's
    // default tab order. The label's text has no mnemonic, so making the box its buddy adds no
    // shortcut key.
    connectionStringLabel = new QLabel(QStringLiteral("Connection String :"), this);
    connectionStringLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connectionStringEdit = new QLineEdit(this);
    connectionStringEdit->setObjectName(QStringLiteral("connectionStringEdit"));
    ui::makeConnectionStringBox(connectionStringEdit, kBoxWidth);
    connectionStringLabel->setBuddy(connectionStringEdit);
    buildConnectionStringButton = new QPushButton(QStringLiteral("..."), this);
    buildConnectionStringButton->setObjectName(QStringLiteral("buildConnectionStringButton"));
    buildConnectionStringButton->setToolTip(QStringLiteral("Build Connection String"));
    QFont bold = buildConnectionStringButton->font();
    bold.setBold(true);
    buildConnectionStringButton->setFont(bold);
    buildConnectionStringButton->setFixedWidth(32);
    // QDialog gives Enter to an auto-default push button. Turning that off keeps Enter in the text
    // box from closing the connection and opening the builder.
    buildConnectionStringButton->setAutoDefault(false);

    saveButton = makeFlatButton(this, QStringLiteral("&Save"), QStyle::SP_DialogSaveButton);
    cancelButton = makeFlatButton(this, QStringLiteral("&Cancel"), QStyle::SP_DialogCancelButton);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* row = new QHBoxLayout;
    row->addWidget(connectionStringLabel);
    row->addWidget(connectionStringEdit, 1);
    row->addWidget(buildConnectionStringButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(buildConnectionStringButton, &QPushButton::clicked, this, [this] { buildConnectionStringClicked(); });
    connect(saveButton, &QToolButton::clicked, this, [this] { saveClicked(); });
    connect(cancelButton, &QToolButton::clicked, this, [this] { cancelClicked(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    connectionStringEdit->setFocus();

    // This must come after the layout is filled, since the size hint is computed from the widgets
    // in it.
    fitSize();
}

// Activating the layout first makes the hint current. The larger value then wins in each
// direction, so a hint of 450 by 130 becomes a fixed 480 by 130.
void DatabaseSetupDialog::fitSize() {
    layout()->activate();
    setFixedSize(sizeHint().expandedTo(QSize(kDialogWidth, kDialogHeight)));
}

void DatabaseSetupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A restore from the minimised state also arrives as a show event, but a spontaneous one, and
    // does not reload the box.
    if (!event->spontaneous()) loadOnShow();
}

void DatabaseSetupDialog::loadOnShow() {
    ui::runGuarded(boxes_, [&] { showConnectionString(); });
}

// Changes the box's contents only; unlike the constructor it does not call fitSize, so a long
// string leaves the window's size alone.
void DatabaseSetupDialog::showConnectionString() {
    ui::showConnectionString(connectionStringEdit, connection_.connectionString());
}

void DatabaseSetupDialog::buildConnectionStringClicked() {
    ui::runGuarded(boxes_, [&] {
        connection_.close();
        // Closing comes first, so the builder runs while the caller's connection is closed, and
        // this handler does not open it again. With a null builderParent_ the builder opens over
        // this dialog. An exception from the builder skips the assignment below, leaving the
        // previous string in place.
        const std::string built = builder_(builderParent_ ? builderParent_ : this, connection_.connectionString());
        connection_.setConnectionString(built);
        showConnectionString();
    });
}

void DatabaseSetupDialog::saveClicked() {
    ui::runGuarded(boxes_, [&] {
        // Whatever stops the write (a key that cannot be opened or created, a value that cannot
        // be written) is said, and the dialog stays open: closing would look like a save.
        std::string whyNot;
        // A false result returns before accept(), so the user can build another string or try
        // again. What is written is connection_'s present string, whether or not it was changed in
        // this dialog.
        if (!common::writeConnectionString(registryRoot_, connection_.connectionString(), whyNot)) {
            boxes_.error("The connection string has not been saved.\r" + whyNot);
            return;
        }
        accept();
    });
}

// Rejecting gives up the save alone; a string put into connection_ by an earlier build remains
// there.
void DatabaseSetupDialog::cancelClicked() {
    ui::runGuarded(boxes_, [&] { reject(); });
}

}  // namespace rostermill
