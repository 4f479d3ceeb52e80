#pragma once
// The one way windows and runs put a message box in front of the user. Windows hold a
// MessageBoxes& and never call QMessageBox themselves, so a widget test can pass a
// ScriptedMessageBoxes (tests/support/ScriptedMessageBoxes.h) that answers questions from a queue and
// records what was shown, instead of blocking on a modal box.
//
// Texts are 8-bit strings as the lower layers produce them; they are shown decoded as UTF-8,
// as plain text (never rich text), with a lone "\r" starting a new line (ui/DisplayText.h).
#include <QPointer>
#include <QWidget>

#include <string>

namespace ui {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // A modal error box with an OK button.
    virtual void error(const std::string& text) = 0;
    // A modal information box with an OK button.
    virtual void information(const std::string& text) = 0;
    // A modal confirmation box with Yes and No buttons; true for Yes. A box closed any other
    // way (Esc, the window manager) counts as No.
    virtual bool question(const std::string& text) = 0;
};

// The real boxes: application-modal QMessageBox instances parented to the given widget (in
// front of it), centred on the screen and never wider than it. The parent may be null, or be destroyed while this
// object lives: the boxes then have no parent.
class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr);

    void setParent(QWidget* parent);
    QWidget* parent() const;

    void error(const std::string& text) override;
    void information(const std::string& text) override;
    bool question(const std::string& text) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace ui
