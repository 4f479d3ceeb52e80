/*
 * Edits a connection string that lives in the caller's connection object rather than in the
 * dialog. The text box is only a view: showConnectionString refreshes it from connection_ on each
 * program-made show and after each build, and no code here reads it back. Building closes the
 * connection, passes its string through the builder callback and puts the result straight back
 * into connection_. Saving writes that same string under registryRoot_, and cancelling closes the
 * dialog without undoing a build.
 */
#include "rostermill/windows/DatabaseConfiguration.h"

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

namespace rostermill {

namespace {

// The box's width for a short string; a longer one widens the dialog to show it whole.
constexpr int kBoxWidth = 320;
// These two are lower bounds that fitSize applies to the layout's own size hint.
constexpr int kDialogWidth = 480;
constexpr int kDialogHeight = 110;

}  // namespace

// connection, boxes and builderParent are not owned and must stay alive as long as the dialog. The
// registry root and the builder are moved into members, so the caller need not keep them.
TfrmDatabaseConfig::TfrmDatabaseConfig(platform::OdbcConnection& connection, std::string registryRoot,
                                       ui::MessageBoxes& boxes, ConnectionStringBuilder builder, QWidget* builderParent,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      connection_(connection),
      registryRoot_(std::move(registryRoot)),
      boxes_(boxes),
      builder_(std::move(builder)),
      builderParent_(builderParent) {
    setWindowTitle(QStringLiteral("Database Setup"));

    Label3 = new QLabel(QStringLiteral("Connection String :"), this);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edConnectionString = new QLineEdit(this);
    edConnectionString->setObjectName(QStringLiteral("edConnectionString"));
    ui::makeConnectionStringBox(edConnectionString, kBoxWidth);
    Label3->setBuddy(edConnectionString);
    Button1 = new QPushButton(QStringLiteral("..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("Build Connection String"));
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    Button1->setFixedWidth(32);
    // Without this, Enter in the text box could press the button through QDialog's auto-default
    // handling, which would close the connection and start the builder.
    Button1->setAutoDefault(false);

    BitBtn1 = makeFlatButton(this, QStringLiteral("&Save"), QStyle::SP_DialogSaveButton);
    BitBtn2 = makeFlatButton(this, QStringLiteral("&Cancel"), QStyle::SP_DialogCancelButton);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* row = new QHBoxLayout;
    row->addWidget(Label3);
    row->addWidget(edConnectionString, 1);
    row->addWidget(Button1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BitBtn1, &QToolButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QToolButton::clicked, this, [this] { BitBtn2Click(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    edConnectionString->setFocus();

    fitSize();
}

void TfrmDatabaseConfig::fitSize() {
    // Nested layouts keep their old measure until the layout is activated again.
    layout()->invalidate();
    layout()->activate();
    // expandedTo takes the larger value in each direction: a hint of 700 by 90 gives 700 by 110,
    // and a hint of 400 by 90 gives 480 by 110.
    setFixedSize(sizeHint().expandedTo(QSize(kDialogWidth, kDialogHeight)));
}

void TfrmDatabaseConfig::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows caused by the window system, such as restoring a minimised window, are left out; only
    // a show made by the program reloads the box.
    if (!event->spontaneous()) FormShow();
}

void TfrmDatabaseConfig::FormShow() {
    ui::runGuarded(boxes_, [&] { showConnectionString(); });
}

// The size is fitted after the text is set, because a longer string changes the box's width and
// the fixed size would otherwise stay at the old measure.
void TfrmDatabaseConfig::showConnectionString() {
    ui::showConnectionString(edConnectionString, connection_.connectionString());
    fitSize();
}

void TfrmDatabaseConfig::Button1Click() {
    ui::runGuarded(boxes_, [&] {
        connection_.close();
        // The builder starts from the string read after close(), and its window belongs to the
        // dialog itself when no builderParent_ was given. If the builder throws,
        // setConnectionString is not reached and the connection keeps its earlier string, though
        // it is already closed.
        const std::string built = builder_(builderParent_ ? builderParent_ : this, connection_.connectionString());
        connection_.setConnectionString(built);
        showConnectionString();
    });
}

void TfrmDatabaseConfig::BitBtn1Click() {
    ui::runGuarded(boxes_, [&] {
        // Whatever stops the write (a key that cannot be opened or created, a value that cannot
        // be written) is said, and the dialog stays open: closing would look like a save.
        std::string whyNot;
        // The string comes from connection_, so Save also works when nothing new was built and
        // then writes the current one. whyNot is filled in by the writer and becomes the second
        // part of the message.
        if (!common::writeConnectionString(registryRoot_, connection_.connectionString(), whyNot)) {
            boxes_.error("The connection string has not been saved.\r" + whyNot);
            return;
        }
        accept();
    });
}

// Only the dialog's result is affected: a string already built stays in connection_ and is not
// rolled back.
void TfrmDatabaseConfig::BitBtn2Click() {
    ui::runGuarded(boxes_, [&] { reject(); });
}

}  // namespace rostermill
