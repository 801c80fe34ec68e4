/*
 * Describes the four backgrounds as data and works out where their captions go; nothing is painted
 * here. The builders look up each labelled control in the page's control table and copy its place
 * into the caption. pageArts() builds the descriptions once, findPageArt() picks one by picture
 * number, and the painter then asks captionRect() and captionAlignment() for each caption's text
 * box.
 */
#include "res/page_art.h"

#include "res/control_tables.h"
#include "res/pictures.h"

#include <initializer_list>

namespace res {

namespace {

// Top of the upper panels on the three pages. A heading there takes y 85 to 102, and the captions
// above the combos at y 135 begin at 115, so moving the panels without the controls closes or
// widens that gap.
constexpr int kPanelTop = 78;

// Where the page's table puts the control; a caption of a control the table lacks is a mistake
// the caption tests show.
Caption beside(ControlTable table, const char* text, const char* control, Beside where) {
    // When the lookup fails the place is a null rectangle, and a Right caption would get the box
    // {5, 0, 170, 0} in the picture's corner.
    const ControlRow* row = findControl(table, control);
    return {text, control, row != nullptr ? row->place : QRect(), where};
}

// Object names of one port group. They must match the names in the table passed along with them,
// because beside() finds the controls by name.
struct GroupNames {
    const char *port, *baud, *parity, *flowOn, *flowOff, *stopOne, *stopTwo;
};

// A port settings group: its combos and its radio pairs' two rows.
std::vector<Caption> serialGroup(ControlTable table, const GroupNames& n) {
    // The first radio of each pair is used twice: the pair's title stands above it and its own
    // choice to its right. The second radio has just its choice.
    return {
        beside(table, "COM Port", n.port, Beside::Above),
        beside(table, "Baud Rate", n.baud, Beside::Above),
        beside(table, "Parity", n.parity, Beside::Above),
        beside(table, "Flow Control", n.flowOn, Beside::Above),
        beside(table, "Enabled", n.flowOn, Beside::Right),
        beside(table, "Disabled", n.flowOff, Beside::Right),
        beside(table, "Stop Bits", n.stopOne, Beside::Above),
        beside(table, "One", n.stopOne, Beside::Right),
        beside(table, "Two", n.stopTwo, Beside::Right),
    };
}

constexpr GroupNames kGroup{"portCombo",         "baudCombo",    "parityCombo", "flowEnabledRadio",
                            "flowDisabledRadio", "stopOneRadio", "stopTwoRadio"};
constexpr GroupNames kMasterGroup{
    "masterPortCombo",         "masterBaudCombo",    "masterParityCombo", "masterFlowEnabledRadio",
    "masterFlowDisabledRadio", "masterStopOneRadio", "masterStopTwoRadio"};
constexpr GroupNames kSlaveGroup{
    "slavePortCombo",         "slaveBaudCombo",    "slaveParityCombo", "slaveFlowEnabledRadio",
    "slaveFlowDisabledRadio", "slaveStopOneRadio", "slaveStopTwoRadio"};

// Keeps the parts in the order given, which is also the order the captions are painted in. The
// elements of an initializer list are const, so the captions are copied, once for each description
// built.
std::vector<Caption> joined(std::initializer_list<std::vector<Caption>> parts) {
    std::vector<Caption> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The braces follow the member order of PageArt: number, size, backdrop, title, panels, captions.
// Panels without a third value keep the heading inset of 14, which lines up with the captions left
// of the fields: the panel's 40 + 14 is 54, and so is the address field's 178 - 124.
PageArt settingsArt() {
    const ControlTable t = kSettingsControls;
    return {kSettingsBackground,
            {800, 549},
            Backdrop::Page,
            "Local Device Settings",
            {
                {{40, kPanelTop, 346, 222}, "Serial Port Settings"},
                {{40, 310, 346, 174}, "Device Information"},
                {{412, kPanelTop, 352, 268}, "AT Command Test"},
                {{412, 356, 352, 128}, "Mode Config"},
            },
            joined({serialGroup(t, kGroup),
                    {
                        beside(t, "Device Address", "addressEdit", Beside::Left),
                        beside(t, "Device Name", "nameEdit", Beside::Left),
                        beside(t, "Pin Code", "pinEdit", Beside::Left),
                        beside(t, "Bonded Address", "bondEdit", Beside::Left),
                        beside(t, "Discoverable Mode", "nonDiscoverableRadio", Beside::Above),
                        beside(t, "Non Discoverable", "nonDiscoverableRadio", Beside::Right),
                        beside(t, "Discoverable", "discoverableRadio", Beside::Right),
                        beside(t, "Device Mode", "masterRadio", Beside::Above),
                        beside(t, "Master", "masterRadio", Beside::Right),
                        beside(t, "Slave", "slaveRadio", Beside::Right),
                    }})};
}

// The insets 9 and 10 come from the fields' positions: 40 + 9 = 49 for the master address field
// and 418 + 10 = 428 for the slave one. Moving a field means changing its panel's inset too.
PageArt pairingArt() {
    const ControlTable t = kPairingControls;
    return {kPairingBackground,
            {800, 549},
            Backdrop::Page,
            "Device Pairing",
            {
                {{40, kPanelTop, 346, 222}, "Master Role"},
                {{418, kPanelTop, 346, 222}, "Slave Role"},
                // Headings in line with the fields below them.
                {{40, 310, 346, 150}, "Device Information", 9},
                {{418, 310, 346, 150}, "Device Information", 10},
            },
            joined({serialGroup(t, kMasterGroup),
                    {
                        beside(t, "Device Address", "masterAddressEdit", Beside::Above),
                        beside(t, "Device Name", "masterNameEdit", Beside::Above),
                    },
                    serialGroup(t, kSlaveGroup),
                    {
                        beside(t, "Device Address", "slaveAddressEdit", Beside::Above),
                        beside(t, "Device Name", "slaveNameEdit", Beside::Above),
                    }})};
}

// The right-hand panel holds the device list's frame.
PageArt connectionArt() {
    // The list frame {428, 99, 320, 367} leaves 16 pixels of the right-hand panel visible at the
    // left, right and bottom, and 21 at the top. The left panel is 244 high instead of 222 because
    // this page's radios and button sit lower.
    return {kConnectionBackground,
            {800, 549},
            Backdrop::Page,
            "Device Connection",
            {
                {{40, kPanelTop, 346, 244}, "Serial Port Settings"},
                {{412, kPanelTop, 352, 404}, nullptr},
            },
            serialGroup(kConnectionControls, kGroup)};
}

// The panel list is empty because the Dialog backdrop paints its own white panel.
PageArt advancedArt() {
    const ControlTable t = kAdvancedControls;
    return {kAdvancedBackground,
            {530, 290},
            Backdrop::Dialog,
            "Advanced Settings",
            {},
            {
                beside(t, "Auto-Connect", "autoConnectCheck", Beside::Right),
                beside(t, "Echo Mode", "echoCheck", Beside::Right),
                beside(t, "Command Response", "commandResponseCheck", Beside::Right),
                beside(t, "Escape Mode", "escapeCheck", Beside::Right),
                beside(t, "Sleep Mode", "sleepCheck", Beside::Right),
            }};
}

constexpr int kLineHeight = 17;
constexpr int kGapAbove = 3;
constexpr int kGapRight = 5;
// Wider than the space some captions have: Auto-Connect starts at 49 + 14 + 5 = 68 while the Echo
// box stands at 190, so its text must stay within 122 pixels to clear that box.
constexpr int kCaptionWidth = 170;
constexpr int kLeftColumn = 124; // a caption left of a field starts this far before it

} // namespace

const std::vector<PageArt>& pageArts() {
    // Built on the first call and then left unchanged, so the pointers findPageArt() hands out
    // stay valid.
    static const std::vector<PageArt> arts{settingsArt(), pairingArt(), connectionArt(),
                                           advancedArt()};
    return arts;
}

const PageArt* findPageArt(int picture) {
    for (const PageArt& art : pageArts()) {
        if (art.picture == picture) {
            return &art;
        }
    }
    return nullptr;
}

// Examples from the settings page: the port combo {57, 135, 85, 123} gives {57, 115, 170, 17}
// above it, and the radio {56, 204, 14, 15} gives {75, 204, 170, 15} to its right.
QRect captionRect(const Caption& caption) {
    const QRect& c = caption.place;
    switch (caption.where) {
    case Beside::Above: return {c.x(), c.y() - kGapAbove - kLineHeight, kCaptionWidth, kLineHeight};
    case Beside::Right: return {c.x() + c.width() + kGapRight, c.y(), kCaptionWidth, c.height()};
    case Beside::Left: break;
    }
    // The box stops 8 pixels short of the field: the address field at x 178 gives a box from 54
    // that is 116 wide.
    return {c.x() - kLeftColumn, c.y(), kLeftColumn - 8, c.height()};
}

int captionAlignment(const Caption& caption) {
    // Bottom alignment keeps a caption above a control close to it; the others are centred on the
    // control's height.
    return caption.where == Beside::Above ? Qt::AlignLeft | Qt::AlignBottom
                                          : Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace res
