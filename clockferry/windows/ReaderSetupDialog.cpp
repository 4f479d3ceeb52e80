#include "clockferry/windows/ReaderSetupDialog.h"

#include "clockferry/run/ExportSettings.h"
#include "clockferry/run/ReaderTable.h"
#include "ui/DisplayText.h"
#include "ui/Glyphs.h"
#include "ui/HandlerGuard.h"
#include "ui/Keyboard.h"
#include "ui/MessageBoxes.h"
#include "ui/ScreenPlacement.h"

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

ReaderSetupDialog::ReaderSetupDialog(QWidget* parent, ReaderTable& readers, std::string iniPath,
                                     ui::MessageBoxes& boxes)
    : QDialog(parent), readers_(readers), iniPath_(std::move(iniPath)), boxes_(boxes) {
    setObjectName("readerSetupDialog");
    setWindowTitle("READER SETUP");
    ui::keepCentredOnScreen(this);
    // No title-bar buttons: the dialog ends with its Close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    readerNumberBox = new QComboBox(this);
    readerNumberBox->setObjectName("readerNumberBox");
    readerNumberBox->setEditable(true);
    readerNumberBox->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is the number: no completion from the known numbers (typing "10" must
    // not become "101"), and Enter does not swap the text for a listed number that matches
    // it only without regard to letter case.
    readerNumberBox->setCompleter(nullptr);
    readerNumberBox->setDuplicatesEnabled(true);
    directionList = new QComboBox(this);
    directionList->setObjectName("directionList");
    directionList->addItems({"IN", "OUT", "BOTH"});
    directionList->setCurrentIndex(-1);

    saveButton = new QPushButton("&Save", this);
    saveButton->setObjectName("saveButton");
    ui::setStandardGlyph(saveButton, QStyle::SP_DialogSaveButton);
    deleteButton = new QPushButton("&Delete", this);
    deleteButton->setObjectName("deleteButton");
    ui::setStandardGlyph(deleteButton, QStyle::SP_TrashIcon);
    closeButton = new QPushButton("&Close", this);
    closeButton->setObjectName("closeButton");
    ui::setStandardGlyph(closeButton, QStyle::SP_DialogCloseButton);
    for (auto* button : {saveButton, deleteButton, closeButton}) {
        button->setFlat(true);
        button->setAutoDefault(false);
    }

    auto* form = new QFormLayout;
    form->addRow("Reader number :", readerNumberBox);
    form->addRow("Direction :", directionList);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedSize(320, sizeHint().height());

    connect(saveButton, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { closeClicked(); });
    connect(readerNumberBox, &QComboBox::editTextChanged, this, [this] { readerNumberChanged(); });

    ui::showFocusOnPushButtons(this);
    // Tab starts in the first field, whatever the window system gives focus to first.
    readerNumberBox->setFocus();
}

void ReaderSetupDialog::addReader(const std::string& number, const std::string& direction) {
    for (std::size_t i = 0; i < readers_.count(); ++i) {
        auto& entry = readers_.at(i);
        if (!entry.number.empty() && entry.number == number) {
            entry.direction = direction;
            return;
        }
    }
    if (!readers_.addReader(number, direction)) {
        boxes_.error("No more readers can be added: the reader table holds " + std::to_string(ReaderTable::kCapacity) +
                     " readers.");
        return;
    }
    readerNumberBox->addItem(ui::fromBytes(number), QByteArray(number.data(), static_cast<qsizetype>(number.size())));
}

void ReaderSetupDialog::deleteReader(const std::string& number) {
    for (std::size_t i = 0; i < readers_.count(); ++i) {
        auto& entry = readers_.at(i);
        if (!entry.number.empty() && entry.number == number) {
            entry.number.clear();
            entry.direction.clear();
            return;
        }
    }
}

std::string ReaderSetupDialog::findReader(const std::string& number) const {
    for (const auto& entry : readers_.entries())
        if (!entry.number.empty() && entry.number == number) return entry.direction;
    return {};
}

void ReaderSetupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        loadOnShow();
    }
}

void ReaderSetupDialog::loadOnShow() {
    ui::runGuarded(boxes_, [&] {
        // Filling the list must not pick a reader: the direction starts without a selection.
        QSignalBlocker quiet(readerNumberBox);
        readers_.clear();
        readerNumberBox->clear();
        for (const ReaderSetting& reader : readReaders(iniPath_)) addReader(reader.number, reader.direction);
        readerNumberBox->setCurrentIndex(-1);
        readerNumberBox->clearEditText();
    });
}

std::string ReaderSetupDialog::currentNumber() const {
    const int listed =
        readerNumberBox->findText(readerNumberBox->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return listed >= 0 ? itemNumber(readerNumberBox, listed)
                       : ui::toBytes(readerNumberBox->currentText(), "Reader number");
}

std::vector<std::string> ReaderSetupDialog::liveNumbers() const {
    std::vector<std::string> numbers;
    for (const ReaderRec& entry : readers_.entries())
        if (!entry.number.empty()) numbers.push_back(entry.number);
    return numbers;
}

void ReaderSetupDialog::saveClicked() {
    ui::runGuarded(boxes_, [&] {
        std::string number = currentNumber();
        std::string direction =
            directionList->currentIndex() < 0 ? std::string() : ui::toBytes(directionList->currentText(), "Direction");
        if (isAllBlank(number)) return;
        // Refused here, while the user can still correct it: on close it would fail the write
        // of the whole section, or overwrite another reader.
        if (std::string problem = readerNumberProblem(number, liveNumbers()); !problem.empty()) {
            boxes_.error(problem);
            return;
        }
        addReader(number, direction);
    });
}

void ReaderSetupDialog::deleteClicked() {
    ui::runGuarded(boxes_, [&] {
        // Only a number picked from the list is deleted, never one merely typed.
        int picked = readerNumberBox->currentIndex();
        if (picked < 0 || readerNumberBox->itemText(picked) != readerNumberBox->currentText()) return;
        deleteReader(itemNumber(readerNumberBox, picked));
        // The number leaves the list at once; the box is emptied rather than showing the
        // next reader, whose direction would otherwise be picked up unasked.
        QSignalBlocker quiet(readerNumberBox);
        readerNumberBox->removeItem(picked);
        readerNumberBox->setCurrentIndex(-1);
        readerNumberBox->clearEditText();
    });
}

void ReaderSetupDialog::closeClicked() {
    ui::runGuarded(boxes_, [&] { close(); });
}

void ReaderSetupDialog::readerNumberChanged() {
    ui::runGuarded(boxes_, [&] {
        std::string direction = findReader(currentNumber());
        if (direction.empty()) return;
        directionList->setCurrentIndex(directionList->findText(ui::fromBytes(direction), Qt::MatchExactly));
    });
}

bool ReaderSetupDialog::writeBackOnClose() {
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

void ReaderSetupDialog::done(int result) {
    // Every way of closing writes the table back.
    if (!writeBackOnClose()) return;
    QDialog::done(result);
}

}  // namespace clockferry
