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

class EventCodesDialog : public QDialog {
    Q_OBJECT
public:
    // The query holds the event kind statement and its connection is open (the main window
    // prepares both); the dialog opens and closes the query itself, at creation.
    EventCodesDialog(QWidget* parent, platform::OdbcQuery& eventCodesQuery, std::string iniPath,
                     ui::MessageBoxes& boxes);

    void saveClicked();       // Save
    void closeClicked();      // Close
    void selectAllClicked();  // Select All
    void clearAllClicked();   // Clear All

    QListWidget* eventKindList = nullptr;
    QPushButton* selectAllButton = nullptr;
    QPushButton* clearAllButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;

    // The pieces of the last split of the stored list.
    const EventCodePieces& pieces() const { return pieces_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillOnCreation();
    void fillEventKinds();
    void tickStoredCodes();
    void setAllTicks(bool ticked);

    platform::OdbcQuery& eventCodesQuery_;
    std::string iniPath_;
    ui::MessageBoxes& boxes_;
    EventCodePieces pieces_;
};

}  // namespace clockferry
