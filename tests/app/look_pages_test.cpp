// The pages' look in use: grey faces on disabled commands, radios and boxes on their panel's
// colour, the wait cursor over every control while a page is busy, accessible names.

#include "pages/connection/device_connect_dlg.h"
#include "pages/pairing/device_paring_dlg.h"
#include "pages/settings/advanced_dlg.h"
#include "pages/settings_page_fixture.h"
#include "res/colours.h"
#include "res/faces.h"
#include "res/pictures.h"
#include "sim/air.h"
#include "support/port_ref.h"
#include "tests/support/finish_probes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <cmath>
#include <map>

namespace {

// Every widget of the page the pointer can be over: not the page's own windows (the notice).
QList<QWidget*> controlsOf(QWidget* page) {
    QList<QWidget*> out;
    // The search is recursive, so it also finds what lies inside the notice. Walking up from each
    // widget to the page tells them apart: a widget inside the notice meets a window on the way.
    // The page itself ends the walk unchecked, so it does not matter that it may be a window too.
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        bool inOtherWindow = false;
        for (QWidget* w = widget; w != page; w = w->parentWidget()) {
            inOtherWindow = inOtherWindow || w->isWindow();
        }
        if (!inOtherWindow) {
            out << widget;
        }
    }
    return out;
}

std::map<QWidget*, Qt::CursorShape> cursorsOf(QWidget* page) {
    std::map<QWidget*, Qt::CursorShape> out;
    for (QWidget* widget : controlsOf(page)) {
        // QWidget::cursor() gives the parent's cursor for a widget that has none of its own, so
        // the map holds what the user would see. Two maps are equal only if they hold the same
        // widgets with the same shapes; a control created or deleted in between makes them differ.
        out[widget] = widget->cursor().shape();
    }
    return out;
}

void expectWaitEverywhere(QWidget* page) {
    EXPECT_EQ(page->cursor().shape(), Qt::WaitCursor);
    for (QWidget* widget : controlsOf(page)) {
        EXPECT_EQ(widget->cursor().shape(), Qt::WaitCursor)
            << qPrintable(widget->objectName()) << " " << widget->metaObject()->className();
    }
}

// Pixels of a control's rectangle around its indicator (outside the circle of a radio button,
// outside the box of a check box), on the grabbed page.
void expectBackground(QWidget* page, const char* id, QRgb colour) {
    auto* button = page->findChild<QAbstractButton*>(id);
    ASSERT_NE(button, nullptr) << id;
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    // initFrom() takes over the button's own rectangle, so the indicator comes back in the
    // button's coordinates and can be compared with x and y below without mapping.
    const QRectF indicator = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    // Tells whether a pixel lies outside the indicator, with one pixel to spare for smoothed
    // edges. For a 13 by 13 radio indicator at the origin the centre is 6.5 and the radius 7.5:
    // pixel (0, 0) is about 8.5 away and counts as background, pixel (0, 6) is 6 away and does
    // not.
    const auto around = [&](int x, int y) {
        const QPointF centre(x + 0.5, y + 0.5);
        if (!radio) {
            return !indicator.adjusted(-1, -1, 1, 1).contains(centre);
        }
        const QPointF offset = centre - indicator.center();
        const double radius = std::min(indicator.width(), indicator.height()) / 2 + 1;
        return std::hypot(offset.x(), offset.y()) > radius;
    };
    const QImage shot = page->grab().toImage();
    int checked = 0;
    for (int y = 0; y < button->height(); ++y) {
        for (int x = 0; x < button->width(); ++x) {
            if (around(x, y)) {
                ++checked;
                // The picture is of the whole page, so that the page's own painting shows behind
                // the button; the pixel therefore has to be mapped. Logical positions serve
                // directly as pixel positions, which holds at a device pixel ratio of 1.
                const QPoint at = button->mapTo(page, QPoint(x, y));
                ASSERT_EQ(QColor(shot.pixel(at)), QColor(colour)) << id << " at " << x << "," << y;
            }
        }
    }
    // Without this the check would pass with nothing compared if the indicator filled the whole
    // control.
    EXPECT_GE(checked, 8) << id;
}

// The button as drawn on the page shows this face (inside its rounded corners).
void expectFace(QWidget* page, const char* id, int look) {
    auto* button = page->findChild<BitmapButton*>(id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->look(), look) << id;
    const QImage face = res::picture(look).toImage();
    // The loops below use the same x and y in both images, so a differing size has to stop the
    // check here.
    ASSERT_EQ(button->size(), face.size()) << id;
    // geometry() is in the parent's coordinates, so the button must be a direct child of the page
    // for this to cut out the right part.
    const QImage shot = page->grab(button->geometry()).toImage();
    for (int y = 3; y < face.height() - 3; ++y) {
        for (int x = 3; x < face.width() - 3; ++x) {
            // QColor built from a pixel value ignores its alpha, so only red, green and blue are
            // compared, whatever formats the two images have.
            ASSERT_EQ(QColor(shot.pixel(x, y)), QColor(face.pixel(x, y)))
                << id << " at " << x << "," << y;
        }
    }
}

void expectAccessibleNames(QWidget* page) {
    // Only direct children are looked at, so the inner parts of a compound control, such as a
    // combo box's list, need no name. Widgets without an object name, labels, pictures that let
    // the mouse through and separate windows are passed over as well.
    for (QWidget* widget : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool named = !widget->objectName().isEmpty();
        const bool picture = widget->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                             qobject_cast<QLabel*>(widget) != nullptr;
        if (!named || picture || widget->isWindow()) {
            continue;
        }
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << qPrintable(widget->objectName());
        // A bitmap button is named by the caption on its face.
        if (auto* button = qobject_cast<BitmapButton*>(widget)) {
            // The look number leads back to the button's row of faces, and the caption there must
            // equal the accessible name but for upper and lower case.
            const res::ButtonFaces* face = res::findFace(button->look());
            ASSERT_NE(face, nullptr) << qPrintable(button->objectName());
            EXPECT_EQ(button->accessibleName().compare(QString::fromLatin1(face->caption),
                                                       Qt::CaseInsensitive),
                      0)
                << qPrintable(button->accessibleName());
        }
    }
}

// The face provider is shared by all bitmap buttons, so it is cleared again to keep faces out of
// later tests. Holders put this ahead of the page, as first base, first member or first local, so
// that the faces are there before the page is built and outlast it.
class WithFaces {
public:
    WithFaces() { res::installFaces(); }
    ~WithFaces() { BitmapButton::setFaceProvider({}); }
};

// Settings page -------------------------------------------------------------------------------

// Faces first: the page sizes its buttons to them when it is shown.
class SettingsLook : private WithFaces, public SettingsPageTest {};

TEST_F(SettingsLook, DisabledCommandsShowTheirGreyFaceAndIgnoreClicks) {
    const std::pair<const char*, int> greyFaces[] = {{"saveButton", 155},
                                                     {"factoryResetButton", 157},
                                                     {"advancedButton", 159},
                                                     {"transmitButton", 161}};
    for (auto [id, grey] : greyFaces) {
        auto* button = control<BitmapButton>(id);
        EXPECT_FALSE(button->isEnabled());
        expectFace(page.get(), id, grey);
        QTest::mouseClick(button, Qt::LeftButton);
        // Checked a second time because a click that got through could have changed the look. The
        // message check after the loop shows that no click led to a message.
        expectFace(page.get(), id, grey);
    }
    expectFace(page.get(), "portOpenButton", kPortOpenAvailable);
    EXPECT_TRUE(dialogs::takeMessages().empty());
}

TEST_F(SettingsLook, ConnectedCommandsShowTheirBlueFace) {
    openAndReadBack();
    // Only the first row spells out std::pair: the list's type is deduced from it, and the bare
    // braces after it are converted to that type.
    for (auto [id, normal] : {std::pair{"saveButton", 154},
                              {"factoryResetButton", 156},
                              {"advancedButton", 158},
                              {"transmitButton", 160}}) {
        EXPECT_TRUE(control<BitmapButton>(id)->isEnabled());
        expectFace(page.get(), id, normal);
    }
    expectFace(page.get(), "portOpenButton", kPortOpenActive);
}

TEST_F(SettingsLook, RadiosLieOnThePanelColour) {
    for (const char* id :
         {"flowEnabledRadio", "flowDisabledRadio", "stopOneRadio", "stopTwoRadio",
          "nonDiscoverableRadio", "discoverableRadio", "masterRadio", "slaveRadio"}) {
        expectBackground(page.get(), id, res::kPanelGrey);
    }
    openAndReadBack();
    // Once more with the port open and the read-back done, on one radio from each pair.
    for (const char* id : {"flowEnabledRadio", "stopTwoRadio", "discoverableRadio", "slaveRadio"}) {
        expectBackground(page.get(), id, res::kPanelGrey);
    }
}

TEST_F(SettingsLook, WaitCursorCoversEveryControlWhileSavingAndGoesAfter) {
    openAndReadBack();
    // Taken with the port already open, so that the save is all that lies between this map and the
    // one compared with it.
    const auto before = cursorsOf(page.get());
    EXPECT_EQ(before.at(control<QLineEdit>("nameEdit")), Qt::IBeamCursor);
    page->saveSetting();
    step();
    ASSERT_TRUE(page->busy());
    expectWaitEverywhere(page.get());
    // A control that changes its own cursor meanwhile gets it back afterwards.
    control<QLineEdit>("pinEdit")->setCursor(Qt::PointingHandCursor);
    // No step runs between setting the cursor and this check, so the page has to cover the new
    // cursor as soon as it is set.
    EXPECT_EQ(control<QLineEdit>("pinEdit")->cursor().shape(), Qt::WaitCursor);
    // The notice is a child of the page as well, which is why controlsOf() has to leave out
    // widgets in other windows.
    auto* notice = page->findChild<QDialog*>("228");
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->cursor().shape(), Qt::WaitCursor) << "the notice keeps its pointer";

    ASSERT_TRUE(runUntil([&] { return !page->busy(); }));
    auto after = cursorsOf(page.get());
    EXPECT_EQ(after.at(control<QLineEdit>("pinEdit")), Qt::PointingHandCursor);
    // The changed cursor has been checked on its own; putting the old value back into the map lets
    // the remaining controls be compared in one go.
    after[control<QLineEdit>("pinEdit")] = Qt::IBeamCursor;
    EXPECT_EQ(after, before);
    // The maps hold only the page's children, so the page's own cursor needs a check of its own.
    EXPECT_EQ(page->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SettingsLook, ClosingDuringASaveDropsTheWaitCursorEverywhere) {
    openAndReadBack();
    const auto before = cursorsOf(page.get());
    page->saveSetting();
    step();
    ASSERT_TRUE(page->busy());
    // Ends the save from outside instead of letting it run out. The cursors are compared right
    // after the press, with no runUntil() in between.
    pressPortOpen();
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(cursorsOf(page.get()), before);
}

TEST_F(SettingsLook, EveryControlHasAnAccessibleName) {
    expectAccessibleNames(page.get());
    // The helper accepts any non-empty name on edits and lists; these lines fix the wording for
    // one control of each kind.
    EXPECT_EQ(control<QLineEdit>("nameEdit")->accessibleName(), "Device Name");
    EXPECT_EQ(control<QComboBox>("portCombo")->accessibleName(), "COM Port");
    EXPECT_EQ(control<BitmapButton>("saveButton")->accessibleName(), "Save Settings");
}

// Advanced Settings ---------------------------------------------------------------------------

TEST(AdvancedLook, CheckBoxesLieOnWhiteAndButtonsShowTheirFaces) {
    // Locals are destroyed in reverse order, so the dialog goes first, while the settings it was
    // given and the faces still exist.
    WithFaces faces;
    ModemSettings wanted;
    CAdvancedDlg dialog(nullptr, wanted);
    dialog.show();
    for (const char* id :
         {"autoConnectCheck", "echoCheck", "commandResponseCheck", "escapeCheck", "sleepCheck"}) {
        expectBackground(&dialog, id, res::kDialogWhite);
    }
    expectFace(&dialog, "okButton", 197);
    expectFace(&dialog, "cancelButton", 198);
    expectAccessibleNames(&dialog);
}

// Connection page ----------------------------------------------------------------------------

class ConnectionLook : public testing::Test {
protected:
    ConnectionLook() {
        dialogs::setCapture(true);
        air.addStranger({"0001-02-03AB0C", "Phone", false});
        auto ownPort = std::make_unique<sim::SimPort>(modem);
        // The raw pointer is taken before ownership moves to the page. It serves runUntil() and
        // must not be used once the page is gone.
        port = ownPort.get();
        page = std::make_unique<CDeviceConnectDlg>(nullptr, std::move(ownPort),
                                                   std::make_unique<SimProbe>(modem));
        // With the timer stopped, the sequence moves on only when runUntil() ticks it, so the
        // tests do not depend on real time.
        page->stopSequenceTimer();
        page->portGroup().portCombo()->addItem("COM5");
        page->show();
    }
    ~ConnectionLook() override {
        // Deleted here rather than with the other members, so that a message raised while the page
        // closes still falls under the capture.
        page.reset();
        dialogs::setCapture(false);
    }
    void runUntil(const std::function<bool()>& done) {
        // The limit turns a sequence that never ends into a failure instead of a hang. The
        // condition is evaluated once more after the loop, so it must bear repeated calls. The
        // ASSERT leaves only this helper; the calling test goes on.
        for (int i = 0; i < 20000 && !done(); ++i) {
            page->tick();
            port->tick();
        }
        ASSERT_TRUE(done());
    }
    // Each stage needs the one before: the read-back must be done and the sequence idle before the
    // search starts, and the results must be there before a row is clicked. It returns without
    // waiting for the connection, so that the caller can look at the busy page.
    void connectToTheStranger() {
        page->portGroup().openButton()->click();
        finishProbes(page.get());
        runUntil([&] { return page->readBackDone() && page->step() == StepId::Idle; });
        page->searchDevices();
        runUntil([&] { return page->resultsReady(); });
        page->rowClicked(2);
        page->connectToDevice();
    }

    // The order of these members matters: the modem is given the address of the air, and the page
    // goes before both.
    WithFaces faces;
    sim::Air air;
    sim::SimModem modem{{}, &air};
    sim::SimPort* port = nullptr;
    std::unique_ptr<CDeviceConnectDlg> page;
};

TEST_F(ConnectionLook, DisabledCommandsShowTheirGreyFace) {
    for (auto [id, grey] :
         {std::pair{"searchButton", 189}, {"cancelSearchButton", 191}, {"connectButton", 193}}) {
        EXPECT_FALSE(page->findChild<QWidget*>(id)->isEnabled());
        expectFace(page.get(), id, grey);
    }
}

TEST_F(ConnectionLook, RadiosLieOnThePanelColour) {
    for (const char* id :
         {"flowEnabledRadio", "flowDisabledRadio", "stopOneRadio", "stopTwoRadio"}) {
        expectBackground(page.get(), id, res::kPanelGrey);
    }
}

TEST_F(ConnectionLook, WaitCursorCoversEveryControlWhileConnecting) {
    // Taken before the port is even opened, so the comparison at the end covers opening, searching
    // and connecting together.
    const auto before = cursorsOf(page.get());
    connectToTheStranger();
    ASSERT_TRUE(page->busy());
    expectWaitEverywhere(page.get());
    runUntil([&] { return !page->busy(); });
    EXPECT_EQ(cursorsOf(page.get()), before);
}

TEST_F(ConnectionLook, EveryControlHasAnAccessibleName) {
    expectAccessibleNames(page.get());
}

// Pairing page -------------------------------------------------------------------------------

class PairingLook : public testing::Test {
protected:
    PairingLook() {
        dialogs::setCapture(true);
        auto masterPort = std::make_unique<sim::SimPort>(masterModem, &clock);
        auto slavePort = std::make_unique<sim::SimPort>(slaveModem, &clock);
        // Both ports belong to the page after the next statement; these pointers are valid only
        // until the page is deleted.
        ports = {masterPort.get(), slavePort.get()};
        page =
            std::make_unique<CDeviceParingDlg>(nullptr, std::move(masterPort), std::move(slavePort),
                                               std::make_unique<AnsweringProbe>());
        page->stopSequenceTimers();
        for (PairingSide* side : {&master(), &slave()}) {
            side->group->portCombo()->addItems({"COM3", "COM4"});
        }
        page->show();
    }
    ~PairingLook() override {
        page.reset();
        // Takes out what the test left captured, so that the next test starts without it.
        dialogs::takeMessages();
        dialogs::setCapture(false);
    }
    PairingSide& master() { return page->masterSide(); }
    PairingSide& slave() { return page->slaveSide(); }
    void runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            // Both sides take a step, then the clock they share moves on once, then both ports
            // deliver. Advancing the clock for each port would make time run twice as fast. The
            // limit and the ASSERT work as in the connection fixture.
            page->tickMaster();
            page->tickSlave();
            clock.advanceMs(sim::SimPort::kTickMs);
            for (sim::SimPort* port : ports) {
                port->deliver();
            }
        }
        ASSERT_TRUE(done());
    }
    void open(PairingSide& side) {
        side.group->openButton()->click();
        finishProbes(page.get());
        // Waits for this side alone, though runUntil() keeps the other side ticking too. The link
        // must be idle as well, so that the next action does not start in the middle of an
        // exchange.
        runUntil([&] { return side.readBackDone && side.link.idle(); });
    }
    // The looks of the master's and the slave's Port Open, as drawn.
    void expectPortOpenFaces(int masterLook, int slaveLook) {
        expectFace(page.get(), "masterPortOpenButton", masterLook);
        expectFace(page.get(), "slavePortOpenButton", slaveLook);
    }

    WithFaces faces;
    sim::Air air;
    sim::SimClock clock;
    sim::SimModem masterModem{{}, &air};
    sim::SimModem slaveModem{{}, &air};
    std::vector<sim::SimPort*> ports;
    std::unique_ptr<CDeviceParingDlg> page;
};

TEST_F(PairingLook, PortOpenFollowsEachSidesPort) {
    expectPortOpenFaces(kPortOpenAvailable, kPortOpenAvailable);
    expectFace(page.get(), "pairingButton", CDeviceParingDlg::kPairingUnavailable);
    open(master());
    expectPortOpenFaces(kPortOpenActive, kPortOpenAvailable);
    open(slave());
    expectPortOpenFaces(kPortOpenActive, kPortOpenActive);
    expectFace(page.get(), "pairingButton", CDeviceParingDlg::kPairingAvailable);

    // The same button closes an open port. The slave's face must stay as it is, while Pairing goes
    // back to unavailable because it needs both ports.
    master().group->openButton()->click();
    finishProbes(page.get());
    EXPECT_FALSE(master().portOpened());
    expectPortOpenFaces(kPortOpenAvailable, kPortOpenActive);
    expectFace(page.get(), "pairingButton", CDeviceParingDlg::kPairingUnavailable);
}

TEST_F(PairingLook, PairingGreysBothPortOpensAndShowsTheWaitCursorEverywhere) {
    const auto before = cursorsOf(page.get());
    open(master());
    open(slave());
    page->startPairing();
    ASSERT_TRUE(page->busy());
    // Both ports are still open here; the grey comes from the pairing alone, and the active faces
    // return once the page is no longer busy.
    expectPortOpenFaces(kPortOpenUnavailable, kPortOpenUnavailable);
    expectWaitEverywhere(page.get());
    runUntil([&] { return !page->busy(); });
    expectPortOpenFaces(kPortOpenActive, kPortOpenActive);
    EXPECT_EQ(cursorsOf(page.get()), before);
}

TEST_F(PairingLook, RadiosLieOnThePanelColour) {
    for (const char* id : {"masterFlowEnabledRadio", "masterFlowDisabledRadio",
                           "masterStopOneRadio", "masterStopTwoRadio", "slaveFlowEnabledRadio",
                           "slaveFlowDisabledRadio", "slaveStopOneRadio", "slaveStopTwoRadio"}) {
        expectBackground(page.get(), id, res::kPanelGrey);
    }
}

TEST_F(PairingLook, EveryControlHasAnAccessibleNameAndItsSide) {
    expectAccessibleNames(page.get());
    EXPECT_EQ(page->findChild<QWidget*>("masterNameEdit")->accessibleName(), "Device Name");
    // Both sides use the same accessible names, so the description is what tells a master control
    // from its slave twin.
    EXPECT_EQ(page->findChild<QWidget*>("masterNameEdit")->accessibleDescription(), "Master Role");
    EXPECT_EQ(page->findChild<QWidget*>("slaveNameEdit")->accessibleDescription(), "Slave Role");
    EXPECT_EQ(page->findChild<QWidget*>("slavePortOpenButton")->accessibleDescription(),
              "Slave Role");
}

} // namespace
