#pragma once
// The event codes dialog: BioStar's event kinds with a tick for each kind Clockferry
// exports, stored as the comma list "Event Codes" / "Events to process".
#include "clockferry/run/EventCodePieces.h"

#include <QDialog>

#include <string>

class QListWidget;
class QPushButton;

namespace platform {
class OdbcQuery;
}
namespace ui {
class MessageBoxes;
}

namespace clockferry {

class TEventCodes_frm : public QDialog {
    Q_OBJECT
public:
    // The query holds the event kind statement and its connection is open (the main window
    // prepares both); the dialog opens and closes the query itself, at creation.
    TEventCodes_frm(QWidget* parent, platform::OdbcQuery& qryEventCodes, std::string iniPath, ui::MessageBoxes& boxes);

    void BitBtn1Click();  // Save
    void BitBtn2Click();  // Close
    void BitBtn3Click();  // Select All
    void BitBtn4Click();  // Clear All

    QListWidget* clbEventCodes = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    // The pieces of the last split of the stored list.
    const EventCodePieces& pieces() const { return pieces_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void fillEventKinds();
    void tickStoredCodes();
    void setAllTicks(bool ticked);

    platform::OdbcQuery& qryEventCodes_;
    std::string iniPath_;
    ui::MessageBoxes& boxes_;
    EventCodePieces pieces_;
};

}  // namespace clockferry
