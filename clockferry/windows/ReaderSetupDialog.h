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

class ReaderSetupDialog : public QDialog {
    Q_OBJECT
public:
    ReaderSetupDialog(QWidget* parent, ReaderTable& readers, std::string iniPath, ui::MessageBoxes& boxes);

    // The dialog's own table operations. A deleted entry keeps its place (and the count) with
    // an empty number, so it matches no reader number here or in the export run.
    void addReader(const std::string& number, const std::string& direction);
    void deleteReader(const std::string& number);
    std::string findReader(const std::string& number) const;  // empty when unknown

    void loadOnShow();
    // Writes the table back. True when the dialog may close: the table was written, or the
    // write failed, the user was told why and chose not to keep the dialog open.
    bool writeBackOnClose();
    void saveClicked();    // Save
    void deleteClicked();  // Delete
    void closeClicked();   // Close
    void readerNumberChanged();

    QComboBox* readerNumberBox = nullptr;
    QComboBox* directionList = nullptr;
    QPushButton* saveButton = nullptr;    // Save
    QPushButton* deleteButton = nullptr;  // Delete
    QPushButton* closeButton = nullptr;   // Close

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The number in readerNumberBox: the bytes of the listed reader it reads as, else the typed
    // text in UTF-8.
    std::string currentNumber() const;
    std::vector<std::string> liveNumbers() const;

    ReaderTable& readers_;
    std::string iniPath_;
    ui::MessageBoxes& boxes_;
    bool shown_ = false;
};

}  // namespace clockferry
