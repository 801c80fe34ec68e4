#include "pages/common/port_list.h"

#include "tests/support/runtime_dir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QStringList>

namespace {

// Registered names sit beside whatever serial devices this machine has; the assertions look
// only at the registered ones (COM2xx, which no automatic name uses).
class PortListTest : public ::testing::Test {
protected:
    static QStringList ours(const QComboBox& combo) {
        QStringList names;
        for (int i = 0; i < combo.count(); ++i) {
            if (combo.itemText(i).startsWith("COM2") && combo.itemText(i).size() == 6) {
                names << combo.itemText(i);
            }
        }
        return names;
    }

    ScopedRuntimeDir runtime_;
};

TEST_F(PortListTest, ListsInSortedComboOrder) {
    runtime_.link("COM203", "/dev/null");
    runtime_.link("COM210", "/dev/zero");
    runtime_.link("COM221", "/dev/full");
    QComboBox combo;
    refreshPortList(&combo);
    EXPECT_EQ(ours(combo), (QStringList{"COM203", "COM210", "COM221"}));

    // Shorter names compare by their characters too: COM10 before COM3.
    runtime_.link("COM10", "/dev/null");
    runtime_.link("COM3", "/dev/zero");
    refreshPortList(&combo);
    EXPECT_LT(combo.findText("COM10"), combo.findText("COM3"));
    EXPECT_EQ(combo.itemData(combo.findText("COM210"), Qt::ToolTipRole).toString(), "/dev/zero");
}

// The adapter behind a name, as far as the system knows it: a pseudo-terminal is the simulated
// modem's.
TEST_F(PortListTest, ItemsSayWhatAdapterIsBehindThem) {
#ifdef _WIN32
    GTEST_SKIP() << "the adapter of a COM name comes from the system's device properties";
#endif
    runtime_.link("COM205", "/dev/pts/ptmx");
    QComboBox combo;
    refreshPortList(&combo);
    const int item = combo.findText("COM205");
    ASSERT_GE(item, 0);
    EXPECT_EQ(combo.itemData(item, Qt::ToolTipRole).toString(), "/dev/pts/ptmx\nsimulated");
    EXPECT_EQ(combo.itemData(item, Qt::AccessibleDescriptionRole).toString(),
              "/dev/pts/ptmx\nsimulated");
}

TEST_F(PortListTest, KeepsAChoiceThatIsStillPresentAndDropsOneThatWent) {
    runtime_.link("COM231", "/dev/null");
    runtime_.link("COM232", "/dev/zero");
    for (bool editable : {false, true}) {
        SCOPED_TRACE(editable ? "editable" : "list only");
        QComboBox combo;
        combo.setEditable(editable);
        refreshPortList(&combo);
        combo.setCurrentIndex(combo.findText("COM232"));
        QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);

        refreshPortList(&combo);
        EXPECT_EQ(combo.currentText(), "COM232");
        EXPECT_EQ(combo.currentIndex(), combo.findText("COM232"));

        runtime_.unlink("COM232");
        refreshPortList(&combo);
        EXPECT_EQ(combo.currentIndex(), -1);
        EXPECT_EQ(combo.currentText(), "");
        EXPECT_EQ(changes.count(), 0); // a refill is not a choice of the user
        runtime_.link("COM232", "/dev/zero");
    }
}

TEST_F(PortListTest, TwoListsKeepTheirOwnChoices) {
    runtime_.link("COM203", "/dev/null");
    runtime_.link("COM204", "/dev/zero");
    QComboBox first;
    QComboBox second;
    refreshPortLists(&first, &second);
    EXPECT_EQ(ours(first), ours(second));
    first.setCurrentIndex(first.findText("COM203"));
    second.setCurrentIndex(second.findText("COM204"));

    runtime_.link("COM210", "/dev/full");
    refreshPortLists(&first, &second);
    EXPECT_EQ(ours(first), (QStringList{"COM203", "COM204", "COM210"}));
    EXPECT_EQ(ours(second), ours(first));
    EXPECT_EQ(first.currentText(), "COM203");
    EXPECT_EQ(second.currentText(), "COM204");

    runtime_.unlink("COM204");
    refreshPortLists(&first, &second);
    EXPECT_EQ(first.currentText(), "COM203");
    EXPECT_EQ(second.currentIndex(), -1);
}

// The main window refreshes all its pages from one listing; the next refresh looks again.
TEST_F(PortListTest, RefreshesWithinOneListingShareIt) {
    runtime_.link("COM203", "/dev/null");
    QComboBox first;
    QComboBox second;
    {
        const OnePortListing listing;
        refreshPortList(&first);
        runtime_.link("COM204", "/dev/zero");
        refreshPortList(&second);
        EXPECT_EQ(ours(second), (QStringList{"COM203"}));
    }
    refreshPortList(&second);
    EXPECT_EQ(ours(second), (QStringList{"COM203", "COM204"}));
}

} // namespace
