#include "ui/ConnectionStringBox.h"

#include "platform/odbc/ConnectionString.h"
#include "ui/DisplayText.h"
#include "ui/TextFit.h"

#include <QLineEdit>
#include <QVariant>

namespace ui {

namespace {

constexpr const char* kMinimumWidthProperty = "connectionStringBoxMinimumWidth";

}  // namespace

void makeConnectionStringBox(QLineEdit* box, int minimumWidth) {
    box->setReadOnly(true);
    box->setProperty(kMinimumWidthProperty, minimumWidth);
    box->setMinimumWidth(minimumWidth);
    box->setToolTip(QString::fromLatin1(kConnectionStringBoxHint));
}

void showConnectionString(QLineEdit* box, const std::string& connectionString) {
    const QString masked = fromBytes(platform::maskConnectionStringPasswords(connectionString));
    if (masked != box->text()) box->setText(masked);
    box->setCursorPosition(0);  // the driver and the database, not the tail, in view
    box->setToolTip(masked.isEmpty() ? QString::fromLatin1(kConnectionStringBoxHint)
                                     : masked + "\n\n" + QString::fromLatin1(kConnectionStringBoxHint));
    widenToShow(box, box->property(kMinimumWidthProperty).toInt());
}

}  // namespace ui
