#pragma once
// The department selection dialog: BioStar's departments above, the chosen ones below,
// moved between the two lists with Include, Include All, Exclude and Exclude All or by a
// double-click. The rules live in DepartmentChoice; this class shows its two
// lists, hands it the user's selection before every move and shows the result.
#include <QDialog>

#include <functional>
#include <span>
#include <string>

#include "rostermill/run/DepartmentChoice.h"
#include "ui/MessageBoxes.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace rostermill {

class DepartmentSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // Stores the rebuilt department list text; throws when it cannot.
    using StoreList = std::function<void(const std::string& departmentList)>;

    // available and chosen are the program-wide department tables; Save rebuilds
    // departmentList (the program-wide department list text) from the chosen list, hands it
    // to store and ends with OK once it is stored. A store that fails is shown and keeps the
    // dialog open with departmentList unchanged, so that the user's choice is not lost.
    DepartmentSelectionDialog(std::span<DepartmentRecord> available, std::span<const DepartmentRecord> chosen,
                              std::string& departmentList, ui::MessageBoxes& boxes, QWidget* parent = nullptr,
                              StoreList store = {});

    QLabel* availableLabel;
    QListWidget* availableList;
    QPushButton* includeAllButton;
    QPushButton* includeButton;
    QPushButton* excludeButton;
    QPushButton* excludeAllButton;
    QListWidget* chosenList;
    QToolButton* saveButton;    // "&Save"
    QToolButton* cancelButton;  // "&Cancel"

    // The item role that carries a department's number (its position in the available
    // table, counting from 1).
    static constexpr int numberRole = Qt::UserRole;

    void fillOnShow();
    void includeClicked();
    void excludeClicked();
    void includeAllClicked();
    void excludeAllClicked();
    void saveClicked();
    void cancelClicked();

    const DepartmentChoice& choice() const { return choice_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* widgetFor(DepartmentChoice::Side side) const;
    void takeSelection();
    void showLists();
    void showList(DepartmentChoice::Side side);

    DepartmentChoice choice_;
    std::string& departmentList_;
    ui::MessageBoxes& boxes_;
    StoreList store_;
};

}  // namespace rostermill
