/*
 * Pins down how a remembered serial port is found again among the listed ones, and how it is kept
 * in QSettings. findRememberedPort() works on plain data and returns an index into the list, or -1
 * when nothing matches. The save and load tests go through the application's settings, one entry
 * per side name. A load yields nothing when the entry is absent, names no port or holds a value
 * outside the range of its control.
 */
#include "pages/common/port_memory.h"

#include "protocol/baud.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// The two links differ only in the serial number part, so a match on maker and model alone would
// confuse the adapters.
const QString kByIdA = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const QString kByIdB = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B7710QX2-if00-port0";

// What a port list might hold: two adapters of the same make, a built-in port, the simulated
// modem, and an adapter with a serial number but no by-id link.
const std::vector<PortKey> kListed = {
    {"COM21", kByIdA, "A50285BI", "0403", "6001"},
    {"COM22", kByIdB, "B7710QX2", "0403", "6001"},
    {"COM5", "", "", "", ""},
    {"COM11", "", "", "", ""},
    {"COM23", "", "0001", "10c4", "ea60"},
};

TEST(PortMemory, FindsTheRememberedAdapterByItsMostStableName) {
    struct Case {
        const char* what;
        PortKey remembered;
        int expected;
    };
    // The expected value is an index into kListed. In the first case the name COM22 alone would
    // give 1, but the link belongs to COM21 and gives 0. The COM name decides only when link,
    // serial number and ids are all empty.
    const Case cases[] = {
        {"moved to another name: its by-id link wins over the name",
         {"COM22", kByIdA, "A50285BI", "0403", "6001"},
         0},
        {"another adapter took its old name, its own is gone",
         {"COM21", "/dev/serial/by-id/usb-FTDI_X-if00-port0", "X", "0403", "6001"},
         -1},
        {"a by-id link that changed its form: serial number and ids",
         {"COM30", "/dev/serial/by-id/old-form", "0001", "10c4", "ea60"},
         4},
        {"the same serial number from another maker is another adapter",
         {"COM23", "", "0001", "0403", "6001"},
         -1},
        {"nothing stable known: the COM name", {"COM5", "", "", "", ""}, 2},
        {"the simulated modem by its name", {"COM11", "", "", "", ""}, 3},
        {"a name no longer listed", {"COM7", "", "", "", ""}, -1},
        {"nothing remembered", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findRememberedPort(c.remembered, kListed), c.expected);
    }
    EXPECT_EQ(findRememberedPort(kListed[0], {}), -1);
}

TEST(PortMemory, KeepsEachSideApartAndForgetsAnEarlierAdapterWhole) {
    // Baud, parity and stop bits get three different numbers, so fields swapped on saving or
    // loading show up.
    const RememberedPort adapter{kListed[0], 3, 2, 1, false};
    saveRememberedPort("SideA", adapter);
    saveRememberedPort("SideB", {kListed[2], 10, 1, 0, true});

    const auto a = loadRememberedPort("SideA");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->port, adapter.port);
    EXPECT_EQ(a->baudIndex, 3);
    EXPECT_EQ(a->parity, 2);
    EXPECT_EQ(a->stopBits, 1);
    EXPECT_FALSE(a->flowControl);
    EXPECT_FALSE(loadRememberedPort("SideC"));

    // A built-in port opened after the adapter: no by-id link of the adapter may linger, or the
    // next start would look for the adapter instead.
    saveRememberedPort("SideA", {kListed[2], 7, 0, 0, true});
    const auto again = loadRememberedPort("SideA");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->port, kListed[2]);
    EXPECT_TRUE(again->flowControl);
}

TEST(PortMemory, AnEntryThePageCannotShowChoosesNothing) {
    struct Case {
        const char* key;
        QVariant value;
    };
    // The list size is one past the last baud index; an invalid QVariant stands for a missing key.
    const Case cases[] = {
        {"baudIndex", static_cast<int>(kBaudList.size())},
        {"baudIndex", "fast"},
        {"parity", 3},
        {"stopBits", 2},
        {"stopBits", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Saved afresh in each pass, so the damage of the previous case is gone and only one value
        // is bad.
        saveRememberedPort("Damaged", {kListed[3], 7, 0, 0, true});
        ASSERT_TRUE(loadRememberedPort("Damaged"));
        QSettings settings;
        const QString key = QString("LastPort/Damaged/") + c.key;
        if (c.value.isValid()) {
            settings.setValue(key, c.value);
        } else {
            settings.remove(key);
        }
        settings.sync();
        EXPECT_FALSE(loadRememberedPort("Damaged"));
    }
    saveRememberedPort("NoPort", {{}, 7, 0, 0, true});
    EXPECT_FALSE(loadRememberedPort("NoPort"));
}

} // namespace
