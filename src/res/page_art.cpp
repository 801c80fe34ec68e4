#include "res/page_art.h"

#include "res/pictures.h"

namespace res {

namespace {

constexpr int kPanelTop = 78;

struct GroupIds {
    int port, baud, parity, flowOn, flowOff, stopOne, stopTwo;
};

// A port settings group at the left of a page, with its radio pairs' two rows.
std::vector<Caption> serialGroup(const GroupIds& ids, int radioY, int secondRow) {
    return {
        {"COM Port", ids.port, {57, 135, 85, 123}, Beside::Above},
        {"Baud Rate", ids.baud, {173, 135, 71, 155}, Beside::Above},
        {"Parity", ids.parity, {276, 135, 59, 71}, Beside::Above},
        {"Flow Control", ids.flowOn, {56, radioY, 14, 15}, Beside::Above},
        {"Enabled", ids.flowOn, {56, radioY, 14, 15}, Beside::Right},
        {"Disabled", ids.flowOff, {56, secondRow, 14, 15}, Beside::Right},
        {"Stop Bits", ids.stopOne, {234, radioY, 14, 15}, Beside::Above},
        {"One", ids.stopOne, {234, radioY, 14, 15}, Beside::Right},
        {"Two", ids.stopTwo, {234, secondRow, 14, 15}, Beside::Right},
    };
}

std::vector<Caption> joined(std::vector<Caption> first, const std::vector<Caption>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

PageArt settingsArt() {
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
            joined(serialGroup({1001, 1002, 1003, 1004, 1005, 1006, 1007}, 204, 226),
                   {
                       {"Device Address", 1008, {178, 345, 187, 22}, Beside::Left},
                       {"Device Name", 1009, {178, 380, 187, 22}, Beside::Left},
                       {"Pin Code", 1010, {178, 416, 187, 22}, Beside::Left},
                       {"Bonded Address", 1011, {178, 450, 187, 22}, Beside::Left},
                       {"Discoverable Mode", 1012, {437, 429, 14, 15}, Beside::Above},
                       {"Non Discoverable", 1012, {437, 429, 14, 15}, Beside::Right},
                       {"Discoverable", 1013, {437, 451, 14, 15}, Beside::Right},
                       {"Device Mode", 1014, {616, 429, 14, 15}, Beside::Above},
                       {"Master", 1014, {616, 429, 14, 15}, Beside::Right},
                       {"Slave", 1015, {616, 451, 14, 15}, Beside::Right},
                   })};
}

// The slave side sits right of the master side, not quite at one offset.
PageArt pairingArt() {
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
            joined(serialGroup({1001, 1002, 1003, 1004, 1005, 1006, 1007}, 204, 226),
                   {
                       {"Device Address", 1114, {49, 361, 318, 22}, Beside::Above},
                       {"Device Name", 1115, {49, 418, 318, 22}, Beside::Above},
                       {"COM Port", 1010, {437, 135, 85, 123}, Beside::Above},
                       {"Baud Rate", 1011, {553, 135, 71, 155}, Beside::Above},
                       {"Parity", 1012, {656, 135, 59, 71}, Beside::Above},
                       {"Flow Control", 1013, {435, 204, 14, 15}, Beside::Above},
                       {"Enabled", 1013, {435, 204, 14, 15}, Beside::Right},
                       {"Disabled", 1014, {435, 226, 14, 15}, Beside::Right},
                       {"Stop Bits", 1015, {616, 204, 14, 15}, Beside::Above},
                       {"One", 1015, {616, 204, 14, 15}, Beside::Right},
                       {"Two", 1016, {616, 226, 14, 15}, Beside::Right},
                       {"Device Address", 1017, {428, 361, 318, 22}, Beside::Above},
                       {"Device Name", 1018, {428, 418, 318, 22}, Beside::Above},
                   })};
}

// The right-hand panel holds the device list's frame.
PageArt connectionArt() {
    return {kConnectionBackground,
            {800, 549},
            Backdrop::Page,
            "Device Connection",
            {
                {{40, kPanelTop, 346, 244}, "Serial Port Settings"},
                {{412, kPanelTop, 352, 404}, nullptr},
            },
            serialGroup({1048, 1049, 1050, 1004, 1005, 1006, 1007}, 213, 236)};
}

PageArt advancedArt() {
    return {kAdvancedBackground,
            {530, 290},
            Backdrop::Dialog,
            "Advanced Settings",
            {},
            {
                {"Auto-Connect", 1035, {49, 112, 14, 18}, Beside::Right},
                {"Echo Mode", 1036, {190, 112, 14, 18}, Beside::Right},
                {"Command Response", 1037, {323, 112, 14, 18}, Beside::Right},
                {"Escape Mode", 1038, {49, 150, 14, 18}, Beside::Right},
                {"Sleep Mode", 1039, {190, 150, 14, 18}, Beside::Right},
            }};
}

constexpr int kLineHeight = 17;
constexpr int kGapAbove = 3;
constexpr int kGapRight = 5;
constexpr int kCaptionWidth = 170;
constexpr int kLeftColumn = 124; // a caption left of a field starts this far before it

} // namespace

const std::vector<PageArt>& pageArts() {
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

QRect captionRect(const Caption& caption) {
    const QRect& c = caption.place;
    switch (caption.where) {
    case Beside::Above: return {c.x(), c.y() - kGapAbove - kLineHeight, kCaptionWidth, kLineHeight};
    case Beside::Right: return {c.x() + c.width() + kGapRight, c.y(), kCaptionWidth, c.height()};
    case Beside::Left: break;
    }
    return {c.x() - kLeftColumn, c.y(), kLeftColumn - 8, c.height()};
}

int captionAlignment(const Caption& caption) {
    return caption.where == Beside::Above ? Qt::AlignLeft | Qt::AlignBottom
                                          : Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace res
