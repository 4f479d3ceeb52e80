#pragma once
// The reader setup dialog: the BioStar readers whose events are exported, each with its
// direction. It edits the process-wide reader table in place and writes the whole table
// back to the "Readers" section whenever it closes; there is no Cancel.
#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace ui {
class MessageBoxes;
}

namespace clockferry {

class ReaderTable;

class TfrmReaders : public QDialog {
    Q_OBJECT
public:
    TfrmReaders(QWidget* parent, ReaderTable& readers, std::string iniPath, ui::MessageBoxes& boxes);

    // The dialog's own table operations. A deleted entry keeps its place (and the count) with
    // an empty number, so it matches no reader number here or in the export run.
    void AddReader(const std::string& number, const std::string& direction);
    void DeleteReader(const std::string& number);
    std::string FindReader(const std::string& number) const;  // empty when unknown

    void FormShow();
    // Writes the table back. True when the dialog may close: the table was written, or the
    // write failed, the user was told why and chose not to keep the dialog open.
    bool FormClose();
    void BitBtn1Click();  // Save
    void BitBtn3Click();  // Delete
    void BitBtn2Click();  // Close
    void ReaderListChange();

    QComboBox* ReaderList = nullptr;
    QComboBox* ReaderDirection = nullptr;
    QPushButton* SpeedButton1 = nullptr;  // Save
    QPushButton* SpeedButton3 = nullptr;  // Delete
    QPushButton* SpeedButton2 = nullptr;  // Close

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The number in ReaderList: the bytes of the listed reader it reads as, else the typed
    // text in UTF-8.
    std::string currentNumber() const;
    std::vector<std::string> liveNumbers() const;

    ReaderTable& readers_;
    std::string iniPath_;
    ui::MessageBoxes& boxes_;
    bool shown_ = false;
};

}  // namespace clockferry
