#pragma once
// A stored 8-bit text shown in an edit box and saved from it again. The lower layers keep
// texts as bytes in the programs' code page (ui/DisplayText.h); the box shows them decoded
// through it, and a typed text goes back through it. A StoredText also remembers the bytes it
// showed and gives them back for as long as the box shows the text they were shown as, so a
// field nobody edited keeps its bytes exactly, whatever they are. Once the user has changed
// the text, the box's text is what is saved, and one the code page cannot hold is refused
// (ui::TextRefused) with a message that names the field.
//
//     StoredText prefix(Edit1, "Card # prefix");
//     prefix.show(readCardPrefix(path));      // when the dialog is shown
//     writeCardPrefix(path, prefix.bytes());  // Save: the same bytes unless edited
#include <QString>

#include <string>

class QComboBox;
class QLineEdit;

namespace ui {

class StoredText {
public:
    // field is the name a refusal gives the box, as its label reads.
    StoredText(QLineEdit* edit, std::string field);
    // An editable combo box: its text is the one in its edit field. show() selects the list
    // item that reads like the bytes, when there is one.
    StoredText(QComboBox* box, std::string field);

    // Puts the bytes into the box and remembers them.
    void show(const std::string& bytes);
    // The remembered bytes while the box shows what show() put there; the box's text in the
    // code page once it differs (TextRefused when the code page cannot hold it).
    std::string bytes() const;
    // The same for a text to take instead of the box's own (the box's text trimmed, say).
    std::string bytesOf(const QString& text) const;
    // True once the box's text differs from what show() put there.
    bool edited() const;

private:
    QString current() const;

    QLineEdit* edit_ = nullptr;
    QComboBox* box_ = nullptr;
    std::string field_;
    std::string bytes_;
    QString shown_;
};

}  // namespace ui
