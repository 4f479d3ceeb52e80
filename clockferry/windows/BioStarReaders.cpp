#include "clockferry/windows/BioStarReaders.h"

#include "clockferry/run/ExportSettings.h"
#include "clockferry/run/ReaderTable.h"
#include "ui/DisplayText.h"
#include "ui/Glyphs.h"
#include "ui/HandlerGuard.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace clockferry {

namespace {

bool isAllBlank(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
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
    ReaderList->addItem(ui::fromBytes(number));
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

void TfrmReaders::BitBtn1Click() {
    ui::runGuarded(boxes_, [&] {
        std::string number = ui::toBytes(ReaderList->currentText());
        std::string direction =
            ReaderDirection->currentIndex() < 0 ? std::string() : ui::toBytes(ReaderDirection->currentText());
        if (isAllBlank(number)) return;
        AddReader(number, direction);
    });
}

void TfrmReaders::BitBtn3Click() {
    ui::runGuarded(boxes_, [&] {
        // Only a number picked from the list is deleted, never one merely typed.
        int picked = ReaderList->currentIndex();
        if (picked < 0 || ReaderList->itemText(picked) != ReaderList->currentText()) return;
        DeleteReader(ui::toBytes(ReaderList->itemText(picked)));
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
        std::string direction = FindReader(ui::toBytes(ReaderList->currentText()));
        if (direction.empty()) return;
        ReaderDirection->setCurrentIndex(ReaderDirection->findText(ui::fromBytes(direction), Qt::MatchExactly));
    });
}

void TfrmReaders::FormClose() {
    ui::runGuarded(boxes_, [&] {
        std::vector<ReaderSetting> readers;
        for (const ReaderRec& entry : readers_.entries()) readers.push_back({entry.number, entry.direction});
        writeReaders(iniPath_, readers);
    });
}

void TfrmReaders::done(int result) {
    // Every way of closing writes the table back; a failed write is shown and the dialog
    // still closes, so that the user is never held in it.
    FormClose();
    QDialog::done(result);
}

}  // namespace clockferry
