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

class TfrmDepartmentSelection : public QDialog {
    Q_OBJECT
public:
    // Stores the rebuilt department list text; throws when it cannot.
    using StoreList = std::function<void(const std::string& departmentList)>;

    // available and chosen are the program-wide department tables; Save rebuilds
    // departmentList (the program-wide department list text) from the chosen list, hands it
    // to store and ends with OK once it is stored. A store that fails is shown and keeps the
    // dialog open with departmentList unchanged, so that the user's choice is not lost.
    TfrmDepartmentSelection(std::span<DepartmentRecord> available, std::span<const DepartmentRecord> chosen,
                            std::string& departmentList, ui::MessageBoxes& boxes, QWidget* parent = nullptr,
                            StoreList store = {});

    QLabel* SrcLabel;
    QListWidget* srcList;
    QPushButton* IncAllBtn1;
    QPushButton* IncludeBtn1;
    QPushButton* ExcludeBtn1;
    QPushButton* ExAllBtn1;
    QListWidget* dstList;
    QToolButton* SpeedButton1;  // "&Save"
    QToolButton* SpeedButton2;  // "&Cancel"

    // The item role that carries a department's number (its position in the available
    // table, counting from 1).
    static constexpr int NumberRole = Qt::UserRole;

    void FormShow();
    void IncludeBtn1Click();
    void ExcludeBtn1Click();
    void IncAllBtn1Click();
    void ExAllBtn1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();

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
