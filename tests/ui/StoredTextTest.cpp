#include "tests/support/QStringPrinter.h"
#include "ui/DisplayText.h"
#include "ui/StoredText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A site's "é" (E9 in Windows-1252) shows as "é", and a character typed after it is saved
// with the E9 kept, in the same code page.
TEST(StoredText, ShowsTheCodePagesLettersAndStoresAnEditInIt) {
    QLineEdit edit;
    ui::StoredText text(&edit, "Card # prefix");
    text.show("caf\xE9");
    EXPECT_EQ(edit.text(), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_FALSE(text.edited());
    EXPECT_EQ(text.bytes(), "caf\xE9");

    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, "s");
    EXPECT_TRUE(text.edited());
    EXPECT_EQ(text.bytes(), "caf\xE9s");

    edit.setText(edit.text() + QString::fromUtf8("\xe2\x82\xac"));  // "€"
    EXPECT_EQ(text.bytes(), "caf\xE9s\x80");
    edit.setText(QString::fromUtf8("caf\xc5\x81"));  // "Ł" is not in Windows-1252
    EXPECT_THROW(text.bytes(), ui::TextRefused);
}

TEST(StoredText, InAComboBoxSelectsTheListItemAndKeepsOtherBytes) {
    QComboBox box;
    box.setEditable(true);
    box.addItems({"SQLite3", "FreeTDS"});
    ui::StoredText name(&box, "Driver");
    name.show("FreeTDS");
    EXPECT_EQ(box.currentIndex(), 1);
    name.show("Pilote \xE9tendu");
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), QString::fromUtf8("Pilote \xc3\xa9tendu"));
    EXPECT_EQ(name.bytes(), "Pilote \xE9tendu");
    box.setCurrentIndex(0);
    EXPECT_EQ(name.bytes(), "SQLite3");
}

}  // namespace
