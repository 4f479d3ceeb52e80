#include "clockferry/windows/BioStarReaders.h"

#include "clockferry/run/ExportSettings.h"
#include "clockferry/run/ReaderTable.h"
#include "ui/DisplayText.h"
#include "ui/Glyphs.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace clockferry {

namespace {

// The list items carry the reader number's bytes: a number that is not UTF-8 shows
// otherwise than it is stored.
constexpr int kNumberBytesRole = Qt::UserRole;

bool isAllBlank(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

std::string itemNumber(const QComboBox* list, int index) {
    const QByteArray bytes = list->itemData(index, kNumberBytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

TfrmReaders::TfrmReaders(QWidget* parent, ReaderTable& readers, std::string iniPath, ui::MessageBoxes& boxes)
    : QDialog(parent), readers_(readers), iniPath_(std::move(iniPath)), boxes_(boxes) {
    setObjectName("frmReaders");
    setWindowTitle("READER SETUP");
    // No title-bar buttons: the dialog ends with its Close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    ReaderList = new QComboBox(this);
    ReaderList->setObjectName("ReaderList");
    ReaderList->setEditable(true);
    ReaderList->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is the number: no completion from the known numbers (typing "10" must
    // not become "101"), and Enter does not swap the text for a listed number that matches
    // it only without regard to letter case.
    ReaderList->setCompleter(nullptr);
    ReaderList->setDuplicatesEnabled(true);
    ReaderDirection = new QComboBox(this);
    ReaderDirection->setObjectName("ReaderDirection");
    ReaderDirection->addItems({"IN", "OUT", "BOTH"});
    ReaderDirection->setCurrentIndex(-1);

    SpeedButton1 = new QPushButton("&Save", this);
    SpeedButton1->setObjectName("SpeedButton1");
    ui::setStandardGlyph(SpeedButton1, QStyle::SP_DialogSaveButton);
    SpeedButton3 = new QPushButton("&Delete", this);
    SpeedButton3->setObjectName("SpeedButton3");
    ui::setStandardGlyph(SpeedButton3, QStyle::SP_TrashIcon);
    SpeedButton2 = new QPushButton("&Close", this);
    SpeedButton2->setObjectName("SpeedButton2");
    ui::setStandardGlyph(SpeedButton2, QStyle::SP_DialogCloseButton);
    for (auto* button : {SpeedButton1, SpeedButton3, SpeedButton2}) {
        button->setFlat(true);
        button->setAutoDefault(false);
    }

    auto* form = new QFormLayout;
    form->addRow("Reader number :", ReaderList);
    form->addRow("Direction :", ReaderDirection);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton3);
    buttons->addWidget(SpeedButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedSize(320, sizeHint().height());

    connect(SpeedButton1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(ReaderList, &QComboBox::editTextChanged, this, [this] { ReaderListChange(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    ReaderList->setFocus();
}

void TfrmReaders::AddReader(const std::string& number, const std::string& direction) {
    for (std::size_t i = 0; i < readers_.count(); ++i) {
        auto& entry = readers_.at(i);
        if (!entry.number.empty() && entry.number == number) {
            entry.direction = direction;
            return;
        }
    }
    if (!readers_.AddReader(number, direction)) {
        boxes_.error("No more readers can be added: the reader table holds " + std::to_string(ReaderTable::kCapacity) +
                     " readers.");
        return;
    }
    ReaderList->addItem(ui::fromBytes(number), QByteArray(number.data(), static_cast<qsizetype>(number.size())));
}

void TfrmReaders::DeleteReader(const std::string& number) {
    for (std::size_t i = 0; i < readers_.count(); ++i) {
        auto& entry = readers_.at(i);
        if (!entry.number.empty() && entry.number == number) {
            entry.number.clear();
            entry.direction.clear();
            return;
        }
    }
}

std::string TfrmReaders::FindReader(const std::string& number) const {
    for (const auto& entry : readers_.entries())
        if (!entry.number.empty() && entry.number == number) return entry.direction;
    return {};
}

void TfrmReaders::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmReaders::FormShow() {
    ui::runGuarded(boxes_, [&] {
        // Filling the list must not pick a reader: the direction starts without a selection.
        QSignalBlocker quiet(ReaderList);
        readers_.clear();
        ReaderList->clear();
        for (const ReaderSetting& reader : readReaders(iniPath_)) AddReader(reader.number, reader.direction);
        ReaderList->setCurrentIndex(-1);
        ReaderList->clearEditText();
    });
}

std::string TfrmReaders::currentNumber() const {
    const int listed = ReaderList->findText(ReaderList->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return listed >= 0 ? itemNumber(ReaderList, listed) : ui::toBytes(ReaderList->currentText());
}

std::vector<std::string> TfrmReaders::liveNumbers() const {
    std::vector<std::string> numbers;
    for (const ReaderRec& entry : readers_.entries())
        if (!entry.number.empty()) numbers.push_back(entry.number);
    return numbers;
}

void TfrmReaders::BitBtn1Click() {
    ui::runGuarded(boxes_, [&] {
        std::string number = currentNumber();
        std::string direction =
            ReaderDirection->currentIndex() < 0 ? std::string() : ui::toBytes(ReaderDirection->currentText());
        if (isAllBlank(number)) return;
        // Refused here, while the user can still correct it: on close it would fail the write
        // of the whole section, or overwrite another reader.
        if (std::string problem = readerNumberProblem(number, liveNumbers()); !problem.empty()) {
            boxes_.error(problem);
            return;
        }
        AddReader(number, direction);
    });
}

void TfrmReaders::BitBtn3Click() {
    ui::runGuarded(boxes_, [&] {
        // Only a number picked from the list is deleted, never one merely typed.
        int picked = ReaderList->currentIndex();
        if (picked < 0 || ReaderList->itemText(picked) != ReaderList->currentText()) return;
        DeleteReader(itemNumber(ReaderList, picked));
        // The number leaves the list at once; the box is emptied rather than showing the
        // next reader, whose direction would otherwise be picked up unasked.
        QSignalBlocker quiet(ReaderList);
        ReaderList->removeItem(picked);
        ReaderList->setCurrentIndex(-1);
        ReaderList->clearEditText();
    });
}

void TfrmReaders::BitBtn2Click() {
    ui::runGuarded(boxes_, [&] { close(); });
}

void TfrmReaders::ReaderListChange() {
    ui::runGuarded(boxes_, [&] {
        std::string direction = FindReader(currentNumber());
        if (direction.empty()) return;
        ReaderDirection->setCurrentIndex(ReaderDirection->findText(ui::fromBytes(direction), Qt::MatchExactly));
    });
}

bool TfrmReaders::FormClose() {
    bool close = true;
    ui::runGuarded(boxes_, [&] {
        std::vector<ReaderSetting> readers;
        for (const ReaderRec& entry : readers_.entries()) readers.push_back({entry.number, entry.direction});
        try {
            writeReaders(iniPath_, readers);
        } catch (const std::exception& failure) {
            // The file is as it was (one atomic write). Closing now would lose every change
            // made here without a word; staying open lets the user make the file writable
            // and close again. The user who cannot is not held: No closes.
            close = !boxes_.question(std::string(failure.what()) +
                                     "\r\rThe readers have not been saved. Keep the reader setup open?");
        }
    });
    return close;
}

void TfrmReaders::done(int result) {
    // Every way of closing writes the table back.
    if (!FormClose()) return;
    QDialog::done(result);
}

}  // namespace clockferry
