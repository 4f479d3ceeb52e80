#include "ui/TextFit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace ui {

namespace {

// What a window may give one field: most of the screen, the rest for labels and buttons.
constexpr int kRoomForTheRest = 320;

int screenWidthOf(const QWidget* widget) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

}  // namespace

void widenToShow(QLineEdit* box, int minimumWidth) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = QRect(0, 0, 1000, box->sizeHint().height());
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    // What the frame, the margins and the cursor take of the box's width.
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    const int around = option.rect.width() - contents.width() + margins.left() + margins.right() + 2 * 2 + 2;
    const int needed = box->fontMetrics().horizontalAdvance(box->text()) + around;
    const int most = std::max(minimumWidth, screenWidthOf(box) - kRoomForTheRest);
    box->setMinimumWidth(std::clamp(needed, minimumWidth, most));
}

namespace {

// A word no line can hold, as lines of at most widest pixels: broken after its folder
// separators, and inside a part only where a part alone is too wide.
QStringList breakWord(const QString& word, const QFontMetrics& metrics, int widest) {
    QStringList parts;
    QString part;
    for (const QChar c : word) {
        part += c;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\')) {
            parts << part;
            part.clear();
        }
    }
    if (!part.isEmpty()) parts << part;

    QStringList lines;
    QString line;
    for (const QString& piece : parts) {
        if (metrics.horizontalAdvance(line + piece) <= widest) {
            line += piece;
            continue;
        }
        if (!line.isEmpty()) lines << line;
        line.clear();
        for (const QChar c : piece) {
            if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > widest) {
                lines << line;
                line.clear();
            }
            line += c;
        }
    }
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

}  // namespace

QString breakAtBlanks(const QString& text, const QFontMetrics& metrics, int width, int widest) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (metrics.horizontalAdvance(paragraph) <= width) {
            lines << paragraph;
            continue;
        }
        QString line;
        bool first = true;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            if (first) {
                line = word;
                first = false;
            } else {
                // Blanks stay with the line they follow, and blanks that begin a line with it.
                const QString longer = line + QLatin1Char(' ') + word;
                if (word.isEmpty() || line.trimmed().isEmpty() || metrics.horizontalAdvance(longer) <= width) {
                    line = longer;
                    continue;
                }
                lines << line;
                line = word;
            }
            // A word too wide for any line: all its lines but the last are done.
            if (metrics.horizontalAdvance(line) > widest) {
                QStringList pieces = breakWord(line, metrics, widest);
                line = pieces.takeLast();
                lines << pieces;
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace ui
