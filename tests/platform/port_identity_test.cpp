// Adapters as the device databases describe them, turned into identities; and one real lookup
// of a device that is no adapter at all.

#include "platform/port_identity.h"

#include <gtest/gtest.h>

namespace {

// One row feeds two checks: the properties must give the expected identity, and that identity must
// give the described text.
struct Adapter {
    const char* what;
    DeviceProperties properties;
    PortIdentity expected;
    const char* described;
};

// GoogleTest prints a parameter through this operator, so a failure names the row instead of
// dumping its bytes.
std::ostream& operator<<(std::ostream& out, const Adapter& a) {
    return out << a.what;
}

// The rows fix which source wins. An encoded name beats the plain one and has its escapes undone,
// so a \x20 becomes a blank, while a plain name used for want of a better one keeps its
// underscores. Ids come out in lower case, as EA60 to ea60. Of the device links only one under
// by-id becomes the stable path, even when a by-path link stands before it. Parts that are missing
// leave no gap in the description: without a serial number the ids are followed directly by the
// driver.
const Adapter kUdevAdapters[] = {
    {"ftdi with a database",
     {{"DEVNAME", "/dev/ttyUSB0"},
      {"ID_VENDOR_ID", "0403"},
      {"ID_MODEL_ID", "6001"},
      {"ID_VENDOR", "FTDI"},
      {"ID_VENDOR_ENC", "FTDI"},
      {"ID_MODEL", "FT232R_USB_UART"},
      {"ID_MODEL_ENC", "FT232R\\x20USB\\x20UART"},
      {"ID_SERIAL_SHORT", "A50285BI"},
      {"ID_USB_DRIVER", "ftdi_sio"},
      {"DEVLINKS", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 "
                   "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}},
     {"0403", "6001", "FTDI", "FT232R USB UART", "A50285BI", "ftdi_sio",
      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", false},
     "FTDI FT232R USB UART, 0403:6001, serial A50285BI, ftdi_sio"},
    {"cp210x from sysfs alone, no database",
     {{"DEVNAME", "/dev/ttyUSB1"},
      {"ID_VENDOR_ID", "10C4"},
      {"ID_MODEL_ID", "EA60"},
      {"USB_MANUFACTURER", "Silicon Labs"},
      {"USB_PRODUCT", "CP2102 USB to UART Bridge Controller"},
      {"USB_SERIAL", "0001"},
      {"DRIVER", "cp210x"}},
     {"10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001", "cp210x", "",
      false},
     "Silicon Labs CP2102 USB to UART Bridge Controller, 10c4:ea60, serial 0001, cp210x"},
    {"ch340 without a serial number",
     {{"DEVNAME", "/dev/ttyUSB2"},
      {"ID_VENDOR_ID", "1a86"},
      {"ID_MODEL_ID", "7523"},
      {"ID_VENDOR", "1a86"},
      {"ID_MODEL", "USB_Serial"},
      {"ID_USB_DRIVER", "ch341"}},
     {"1a86", "7523", "1a86", "USB_Serial", "", "ch341", "", false},
     "1a86 USB_Serial, 1a86:7523, ch341"},
    {"pl2303 with the plain names only",
     {{"DEVNAME", "/dev/ttyUSB3"},
      {"ID_VENDOR_ID", "067b"},
      {"ID_MODEL_ID", "2303"},
      {"ID_VENDOR", "Prolific_Technology_Inc."},
      {"ID_MODEL", "USB-Serial_Controller"},
      {"ID_USB_DRIVER", "pl2303"},
      {"DEVLINKS",
       "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0"}},
     {"067b", "2303", "Prolific_Technology_Inc.", "USB-Serial_Controller", "", "pl2303",
      "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", false},
     "Prolific_Technology_Inc. USB-Serial_Controller, 067b:2303, pl2303"},
    {"cdc-acm, newer udev names",
     {{"DEVNAME", "/dev/ttyACM0"},
      {"ID_USB_VENDOR_ID", "2e8a"},
      {"ID_USB_MODEL_ID", "000a"},
      {"ID_USB_VENDOR_ENC", "Raspberry\\x20Pi"},
      {"ID_USB_MODEL_ENC", "Pico"},
      {"ID_USB_SERIAL_SHORT", "E66038B7133A6F2C"},
      {"ID_USB_DRIVER", "cdc_acm"},
      {"DEVLINKS", "/dev/serial/by-id/usb-Raspberry_Pi_Pico_E66038B7133A6F2C-if00"}},
     {"2e8a", "000a", "Raspberry Pi", "Pico", "E66038B7133A6F2C", "cdc_acm",
      "/dev/serial/by-id/usb-Raspberry_Pi_Pico_E66038B7133A6F2C-if00", false},
     "Raspberry Pi Pico, 2e8a:000a, serial E66038B7133A6F2C, cdc_acm"},
    {"links between odd blanks",
     {{"DEVNAME", "/dev/ttyACM1"},
      {"DRIVER", "cdc_acm"},
      {"DEVLINKS", "  /dev/serial/by-path/pci-0:1.0\t\n/dev/serial/by-id/usb-Board_77-if00  "}},
     {"", "", "", "", "", "cdc_acm", "/dev/serial/by-id/usb-Board_77-if00", false},
     "cdc_acm"},
    {"a board's own UART",
     {{"DEVNAME", "/dev/ttyS0"}, {"DRIVER", "serial8250"}},
     {"", "", "", "", "", "serial8250", "", false},
     "serial8250"},
    {"the simulated modem",
     {{"DEVNAME", "/dev/pts/3"}},
     {"", "", "", "", "", "", "", true},
     "simulated"},
    {"nothing known", {{"DEVNAME", "/dev/ttyX"}}, {}, ""},
};

// Compares field by field, so a failure shows which one differs, and goes on after a mismatch to
// show the others too. A field added to the identity goes unchecked until it gets a line here.
void expectSame(const PortIdentity& got, const PortIdentity& want) {
    EXPECT_EQ(got.vendorId, want.vendorId);
    EXPECT_EQ(got.productId, want.productId);
    EXPECT_EQ(got.manufacturer, want.manufacturer);
    EXPECT_EQ(got.product, want.product);
    EXPECT_EQ(got.serialNumber, want.serialNumber);
    EXPECT_EQ(got.driver, want.driver);
    EXPECT_EQ(got.stablePath, want.stablePath);
    EXPECT_EQ(got.simulated, want.simulated);
}

class UdevAdapters : public testing::TestWithParam<Adapter> {};

TEST_P(UdevAdapters, AreNamedByWhatTheDatabaseSays) {
    const PortIdentity id = identityFromProperties(GetParam().properties);
    expectSame(id, GetParam().expected);
    // The text is made from the identity just computed, not from the expected one, so both steps
    // are tested as a chain.
    EXPECT_EQ(describeIdentity(id), GetParam().described);
}

// Without a name generator the tests are numbered by their place in the table, from 0; a row put
// in the middle shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Table, UdevAdapters, testing::ValuesIn(kUdevAdapters));

// The five strings stand in the order in which propertiesFromWindows takes them.
struct WindowsPort {
    const char* hardwareId;
    const char* instanceId;
    const char* manufacturer;
    const char* description;
    const char* service;
    PortIdentity expected;
};

// Two adapters of one kind differ only by their serial numbers.
TEST(WindowsAdapters, AreNamedByTheirIdsAndInstance) {
    // The serial number is dug out of the instance id. In the first two rows it is the last part
    // joined by a plus sign, less its closing A: A50285BIA gives A50285BI. In the third it is the
    // part after the last backslash, 0001. The fourth has a part with ampersands there,
    // 5&2A1B3C4D&0&2, and the last is no USB device, so both must give none. The service name is
    // lowered to become the driver, and the whole instance id serves unchanged as the stable path.
    const WindowsPort ports[] = {
        {"FTDIBUS\\COMPORT&VID_0403&PID_6001",
         "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000",
         "FTDI",
         "USB Serial Port",
         "FTSER2K",
         {"0403", "6001", "FTDI", "USB Serial Port", "A50285BI", "ftser2k",
          "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", false}},
        {"FTDIBUS\\COMPORT&VID_0403&PID_6001",
         "FTDIBUS\\VID_0403+PID_6001+B7731XQ2A\\0000",
         "FTDI",
         "USB Serial Port",
         "FTSER2K",
         {"0403", "6001", "FTDI", "USB Serial Port", "B7731XQ2", "ftser2k",
          "FTDIBUS\\VID_0403+PID_6001+B7731XQ2A\\0000", false}},
        {"USB\\VID_10C4&PID_EA60&REV_0100",
         "USB\\VID_10C4&PID_EA60\\0001",
         "Silicon Labs",
         "Silicon Labs CP210x USB to UART Bridge",
         "silabser",
         {"10c4", "ea60", "Silicon Labs", "Silicon Labs CP210x USB to UART Bridge", "0001",
          "silabser", "USB\\VID_10C4&PID_EA60\\0001", false}},
        {"USB\\VID_1A86&PID_7523&REV_0264",
         "USB\\VID_1A86&PID_7523\\5&2A1B3C4D&0&2",
         "wch.cn",
         "USB-SERIAL CH340",
         "CH341SER_A64",
         {"1a86", "7523", "wch.cn", "USB-SERIAL CH340", "", "ch341ser_a64",
          "USB\\VID_1A86&PID_7523\\5&2A1B3C4D&0&2", false}},
        {"ACPI\\PNP0501",
         "ACPI\\PNP0501\\1",
         "(Standard port types)",
         "Communications Port",
         "Serial",
         {"", "", "(Standard port types)", "Communications Port", "", "serial", "ACPI\\PNP0501\\1",
          false}},
    };
    for (const WindowsPort& p : ports) {
        // The instance id is the only input in which the first two rows differ, so it is what
        // tells them apart in a failure.
        SCOPED_TRACE(p.instanceId);
        // Windows strings are first put into the same property form as the udev rows, then go
        // through the same identityFromProperties.
        expectSame(identityFromProperties(propertiesFromWindows(
                       p.hardwareId, p.instanceId, p.manufacturer, p.description, p.service)),
                   p.expected);
    }
}

// Real lookups on the machine running the test, so only what holds on any ordinary system is
// asked.
TEST(DeviceLookup, ADeviceThatIsNoAdapterIsUnknown) {
#ifdef _WIN32
    // Counts on the machine having no port with this number.
    EXPECT_FALSE(identifyDevice("\\\\.\\COM250").known());
#else
    // The null device exists, so the check is only that it is no USB device; the path that does
    // not exist must yield nothing known at all.
    EXPECT_FALSE(identifyDevice("/dev/null").usb());
    EXPECT_FALSE(identifyDevice("/no/such/device").known());
#endif
}

} // namespace

#include "platform/port_lookup.h"

namespace {

// Two adapters of one kind, a board's UART and a simulated modem.
PortIdentity fakeIdentity(const std::string& device) {
    // A device not listed below keeps this empty identity, which is why COM1 appears in the
    // candidate list with its path alone.
    PortIdentity id;
    if (device == "/dev/ttyUSB0" || device == "/dev/ttyUSB1") {
        id.vendorId = "0403";
        id.productId = "6001";
        // Both adapters share vendor and product ids; the last character of the path picks the
        // serial number, 0 for A50285BI and 1 for B7731XQ2.
        id.serialNumber = device.back() == '0' ? "A50285BI" : "B7731XQ2";
    } else if (device == "/dev/ttyUSB2") {
        id.vendorId = "0403";
        id.serialNumber = "B7731XQ2"; // a clone with the same serial number
    } else if (device == "/dev/pts/3") {
        id.simulated = true;
    }
    return id;
}

// Each row fills either the device or the error and leaves the other empty.
struct Lookup {
    const char* name;
    const char* device; // empty: an error holding `error`
    const char* error;
};

TEST(PortLookups, FindTheDeviceOrListTheCandidates) {
    const std::vector<device_map::PortName> ports{
        {1, "COM1", "/dev/ttyS0", false},     {11, "COM11", "/dev/pts/3", true},
        {21, "COM21", "/dev/ttyUSB0", false}, {22, "COM22", "/dev/ttyUSB1", false},
        {23, "COM23", "/dev/ttyUSB2", false},
    };
    // COM names match in either case, and a device path is passed through even if no port in the
    // list leads to it. The bare "serial:" matters because COM1 and COM11 have empty serial
    // numbers: an empty search must not match them. B7731XQ2 sits on two adapters, so the answer
    // is an error naming both instead of a pick.
    const Lookup cases[] = {
        {"COM21", "/dev/ttyUSB0", ""},
        {"com11", "/dev/pts/3", ""},
        {"/dev/ttyUSB1", "/dev/ttyUSB1", ""},
        {"/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0",
         "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0", ""},
        {"serial:A50285BI", "/dev/ttyUSB0", ""},
        {"serial:B7731XQ2", "",
         "serial:B7731XQ2 is ambiguous: COM22 (/dev/ttyUSB1, serial "
         "B7731XQ2), COM23 (/dev/ttyUSB2, serial B7731XQ2)"},
        {"serial:NOPE", "",
         "serial:NOPE: no adapter has that serial number; ports: COM1 "
         "(/dev/ttyS0), COM11 (/dev/pts/3, simulated), COM21"},
        {"serial:", "", "serial:: no adapter has that serial number"},
        {"COM9", "", "COM9: no such port; ports: COM1 (/dev/ttyS0)"},
        {"ttyUSB0", "", "'ttyUSB0' is no port name: give a COM name"},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(c.name);
        // The identity source is passed in, so the serial numbers come from the table above and
        // not from the machine's adapters.
        const PortLookup found = lookUpPort(c.name, ports, fakeIdentity);
        EXPECT_EQ(found.device, c.device);
        // Only a part of the message is looked for, so a row may quote just its beginning. For a
        // row that succeeds the empty text is found everywhere and this line proves nothing; the
        // next one does.
        EXPECT_NE(found.error.find(c.error), std::string::npos) << found.error;
        // A result holds a device or an error, never both and never neither.
        EXPECT_EQ(found.device.empty(), !found.error.empty());
    }
}

} // namespace
