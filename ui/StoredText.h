#pragma once
// A stored 8-bit text shown in an edit box and saved from it again. The lower layers keep
// texts as bytes; a box can only show them decoded as UTF-8, and a byte that is not UTF-8
// comes out of the box as U+FFFD (EF BF BD). So the box's text is not what gets saved
// unless the user changed it: a StoredText remembers the bytes it showed and gives them
// back for as long as the box shows the text they were shown as. Once the user has changed
// the text, the box's text is what is saved, in UTF-8.
//
//     StoredText prefix(Edit1);
//     prefix.show(readCardPrefix(path));      // when the dialog is shown
//     writeCardPrefix(path, prefix.bytes());  // Save: the same bytes unless edited
#include <QString>

#include <string>

class QComboBox;
class QLineEdit;

namespace ui {

class StoredText {
public:
    explicit StoredText(QLineEdit* edit);
    // An editable combo box: its text is the one in its edit field. show() selects the list
    // item that reads like the bytes, when there is one.
    explicit StoredText(QComboBox* box);

    // Puts the bytes into the box and remembers them.
    void show(const std::string& bytes);
    // The remembered bytes while the box shows what show() put there; the box's text in
    // UTF-8 once it differs.
    std::string bytes() const;
    // True once the box's text differs from what show() put there.
    bool edited() const;

private:
    QString current() const;

    QLineEdit* edit_ = nullptr;
    QComboBox* box_ = nullptr;
    std::string bytes_;
    QString shown_;
};

}  // namespace ui
