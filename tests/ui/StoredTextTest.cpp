#include "tests/support/QStringPrinter.h"
#include "ui/StoredText.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(StoredText, GivesBackTheBytesShownUntilTheTextChanges) {
    QLineEdit edit;
    ui::StoredText text(&edit);
    text.show("caf\xE9");  // Latin-1: not UTF-8, shown with a replacement character
    EXPECT_EQ(edit.text(), QString::fromUtf8("caf\xEF\xBF\xBD"));
    EXPECT_FALSE(text.edited());
    EXPECT_EQ(text.bytes(), "caf\xE9");

    edit.setText(edit.text() + "s");
    EXPECT_TRUE(text.edited());
    EXPECT_EQ(text.bytes(), "caf\xEF\xBF\xBDs");

    edit.setText(QString::fromUtf8("caf\xEF\xBF\xBD"));  // typed back to what was shown
    EXPECT_EQ(text.bytes(), "caf\xE9");
}

TEST(StoredText, InAComboBoxSelectsTheListItemAndKeepsOtherBytes) {
    QComboBox box;
    box.setEditable(true);
    box.addItems({"SQLite3", "FreeTDS"});
    ui::StoredText name(&box);
    name.show("FreeTDS");
    EXPECT_EQ(box.currentIndex(), 1);
    name.show("Pilote \xE9tendu");
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(name.bytes(), "Pilote \xE9tendu");
    box.setCurrentIndex(0);
    EXPECT_EQ(name.bytes(), "SQLite3");
}

}  // namespace
