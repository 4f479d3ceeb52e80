#include "ui/ConnectionStringBox.h"

#include "platform/odbc/ConnectionString.h"
#include "ui/DisplayText.h"

#include <QEvent>
#include <QLineEdit>

namespace ui {

namespace {

// A tooltip line ends after the first ";" past this many characters: a tooltip does not
// wrap, and a long string on one line would run off the screen.
constexpr qsizetype kToolTipLineLength = 60;

// Keeps the string's start in view when the box takes the focus: Tab selects the whole text,
// which puts the cursor, and so the view, at its end.
class StartInView final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            auto* box = static_cast<QLineEdit*>(watched);
            QMetaObject::invokeMethod(
                box, [box] { box->setCursorPosition(0); }, Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

void makeConnectionStringBox(QLineEdit* box, int minimumWidth) {
    box->installEventFilter(new StartInView(box));
    box->setReadOnly(true);
    box->setMinimumWidth(minimumWidth);
    box->setToolTip(QString::fromLatin1(kConnectionStringBoxHint));
}

QString toolTipLines(const QString& text) {
    QString lines;
    qsizetype lineLength = 0;
    for (const QChar c : text) {
        lines += c;
        ++lineLength;
        if (c == QLatin1Char(';') && lineLength >= kToolTipLineLength) {
            lines += QLatin1Char('\n');
            lineLength = 0;
        }
    }
    return lines;
}

void showConnectionString(QLineEdit* box, const std::string& connectionString) {
    const QString masked = fromBytes(platform::maskConnectionStringPasswords(connectionString));
    if (masked != box->text()) box->setText(masked);
    box->setCursorPosition(0);  // the driver and the database, not the tail, in view
    box->setToolTip(masked.isEmpty() ? QString::fromLatin1(kConnectionStringBoxHint)
                                     : toolTipLines(masked) + "\n\n" + QString::fromLatin1(kConnectionStringBoxHint));
}

}  // namespace ui
