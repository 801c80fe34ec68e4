// The AT transcript window: opened from View, fed by the pages' ports through the transcript
// hub (here the settings page on a simulated modem, in virtual ticks), shown as text or hex,
// filtered by port, bounded, copied and saved; and nothing formatted while it is closed.

#include "app/transcript_model.h"
#include "app/transcript_window.h"
#include "app/vantorell_dlg.h"
#include "pages/common/log_lines.h"
#include "pages/common/port_settings_group.h"
#include "pages/common/transcript_hub.h"
#include "pages/settings/device_set_dlg.h"
#include "sim/sim_port.h"
#include "tests/support/finish_probes.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/sim_probe.h"
#include "tests/support/temp_dir.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

#include "tests/support/tab_stops.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Failures show the text.

namespace {

// Joins a window, its settings page and a simulated modem without real time: the page's own timer
// is stopped and run() moves page and port on by hand. That makes the times in the expected lines
// repeatable.
class Transcript : public testing::Test {
protected:
    Transcript() {
        dialogs::setCapture(true);
        runtime_.link("COM5", "/dev/null");
        modem.state().address = "0012-6F-00A1B2";
        CVantorellDlg::PageMakers makers;
        // The page takes ownership of the port; the fixture keeps a plain pointer for ticking it
        // and reading its time. Port and probe share one modem, so a probe meets the same device
        // as the page.
        makers.settings = [this](QWidget* tabControl) {
            auto ownPort = std::make_unique<sim::SimPort>(modem);
            port = ownPort.get();
            return std::make_unique<CDeviceSetDlg>(tabControl, std::move(ownPort),
                                                   std::make_unique<SimProbe>(modem));
        };
        window = std::make_unique<CVantorellDlg>(std::move(makers));
        page = window->settingsPage();
        // From here on the sequence advances only through run(), so real time cannot slip in extra
        // steps.
        page->stopSequenceTimer();
        // Milliseconds in the simulated line's time: the lines' times are exact.
        TranscriptHub::instance().setClock([this] { return port->nowMs(); });
        window->show();
    }
    // The window goes first, while the modem its port uses still exists. The hub's clock and the
    // dialog capture outlast a test, so both are put back; otherwise the next test would inherit a
    // clock that reads a destroyed port.
    ~Transcript() override {
        window.reset();
        TranscriptHub::instance().setClock({});
        dialogs::setCapture(false);
    }

    TranscriptWindow* openTranscript() {
        window->menuCommand(CVantorellDlg::kAtTranscript)->trigger();
        return window->transcriptWindow();
    }
    // One round ticks the page and then the port, so what the page sends in a round is already
    // with the port when the port's turn comes.
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            page->tick();
            port->tick();
        }
    }
    // Opens COM5 the way a user would and returns once the read-back is over.
    void portOpenAndReadBack() {
        QComboBox* ports = page->portGroup().portCombo();
        ports->setCurrentIndex(ports->findText("COM5"));
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the
        // signal is sent by hand.
        emit ports->activated(ports->currentIndex());
        page->portGroup().openButton()->click();
        // The port counts as open only after the probes are done, so they are finished before the
        // check.
        finishProbes(page);
        ASSERT_TRUE(page->portOpened());
        // The limit of 5000 rounds keeps a stuck sequence from hanging the test. The loop can end
        // on the limit as well as on Idle, so the result is checked after it.
        for (int i = 0; i < 5000 && page->step() != StepId::Idle; ++i) {
            run(1);
        }
        ASSERT_TRUE(page->readBackDone());
    }
    // Sends one command and runs 20 rounds, enough for the echo to arrive before the caller looks
    // at the lines.
    void transmit(const char* command) {
        page->findChild<QLineEdit*>("commandEdit")->setText(command);
        page->transmit();
        run(20);
    }
    template <class T>
    T* control(const char* name) const {
        // Null when the transcript has no child with both this type and this name. Tests open the
        // transcript before they use it.
        return window->transcriptWindow()->findChild<T*>(name);
    }

    ScopedRuntimeDir runtime_;
    TempDir dir;
    sim::SimModem modem;
    // Owned by the settings page: null until the page is made, and not to be used after the window
    // is reset.
    sim::SimPort* port = nullptr;
    std::unique_ptr<CVantorellDlg> window;
    CDeviceSetDlg* page = nullptr;
};

// A Port Open's read-back against the simulated modem (echo on, result codes off), line for
// line as it went over the wire, in the line's own time.
const QStringList kReadBack = {
    "      0 ms  COM5   > AT<CR>",
    "     10 ms  COM5   < AT<CR><LF>",
    "   1030 ms  COM5   > ATI1<CR>",
    "   1040 ms  COM5   < ATI1<CR><LF>",
    "   1040 ms  COM5   < Vantorell Bluetooth Serial Modem<CR><LF>",
    "   1050 ms  COM5   < Firmware 2.1, address 0012-6F-00A1B2<CR><LF>",
    "   1050 ms  COM5   < ATC=1, flow control on<CR><LF>",
    "   1050 ms  COM5   < ATD=0000-00-000000, no bond<CR><LF>",
    "   1050 ms  COM5   < ATE=1, echo on<CR><LF>",
    "   1050 ms  COM5   < ATG=0, sleep off<CR><LF>",
    "   1060 ms  COM5   < ATH=1, discoverable<CR><LF>",
    "   1060 ms  COM5   < ATK=0, one stop bit<CR><LF>",
    "   1060 ms  COM5   < ATL=5, 115200 bit/s<CR><LF>",
    "   1060 ms  COM5   < ATM=0, no parity<CR><LF>",
    "   1060 ms  COM5   < ATN=VANTORELL, device name<CR><LF>",
    "   1070 ms  COM5   < ATO=0, auto-connect on<CR><LF>",
    "   1070 ms  COM5   < ATP=5827, pin code<CR><LF>",
    "   1070 ms  COM5   < ATQ=1, result codes off<CR><LF>",
    "   1070 ms  COM5   < ATR=1, slave<CR><LF>",
    "   1070 ms  COM5   < ATS=0, no link<CR><LF>",
    "   1070 ms  COM5   < ATX=0, escape off<CR><LF>",
    "   1070 ms  COM5   < Ready.<CR><LF>",
    "   1290 ms  COM5   > ATB?<CR>",
    "   1300 ms  COM5   < ATB?<CR><LF>",
    "   1300 ms  COM5   < 0012-6F-00A1B2<CR><LF>",
};

// The transcript is opened before the port, so the very first line at 0 ms is in it.
TEST_F(Transcript, ShowsEveryLineOfAReadBackAsTextAndAsHex) {
    TranscriptWindow* transcript = openTranscript();
    ASSERT_NE(transcript, nullptr);
    EXPECT_TRUE(transcript->isVisible());
    portOpenAndReadBack();
    EXPECT_EQ(transcript->shownLines(), kReadBack);

    control<QCheckBox>("hexView")->click();
    const QStringList hex = transcript->shownLines();
    ASSERT_EQ(hex.size(), kReadBack.size());
    // Only the bytes change form: "AT" and its carriage return become 41 54 0D, while time, port
    // and direction stay as they were.
    EXPECT_EQ(hex[0], "      0 ms  COM5   > 41 54 0D");
    EXPECT_EQ(hex[1], "     10 ms  COM5   < 41 54 0D 0A");
    EXPECT_EQ(hex.last(), "   1300 ms  COM5   < 30 30 31 32 2D 36 46 2D 30 30 41 31 42 32 0D 0A");

    // Going back gives the same text, so the switch changes how the lines are shown and not what
    // is kept.
    control<QCheckBox>("hexView")->click();
    EXPECT_EQ(transcript->shownLines(), kReadBack);
}

// A text file, with the system's line ends (Notepad's on Windows).
TEST_F(Transcript, SavesTheLinesAsShownInUtf8) {
#ifdef _WIN32
    const std::string end = "\r\n";
#else
    const std::string end = "\n";
#endif
    TranscriptWindow* transcript = openTranscript();
    portOpenAndReadBack();
    // Put straight into the model, since the modem sends no such bytes. C3 A9 is valid UTF-8 and
    // stays a letter; 07 is a control character and FF can never occur in UTF-8, so both are
    // written as codes.
    transcript->model().append({5, QStringLiteral("COM12"), StepState::Direction::Received,
                                QByteArray("Caf\xC3\xA9 \x07\xFF\r\n")});
    // With the filter on COM12, the file must hold this one line and none of the read-back.
    transcript->showPort("COM12");
    const QString file = QString::fromStdString((dir.path() / "transcript.txt").string());
    // The answer is laid down before the click, because the button asks for the name while it
    // handles the click.
    dialogs::setNextFileName(file);
    control<QPushButton>("saveButton")->click();
    const auto asked = dialogs::takeFileRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].defaultSuffix, "txt");
    QFile saved(file);
    // Opened without the Text flag, so the line end is compared byte for byte.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()).toStdString(),
              "      5 ms  COM12  < Caf\u00E9 <0x07><0xFF><CR><LF>" + end);
    saved.close();

    // An empty name lifts the filter, and the second save replaces the one-line file.
    transcript->showPort({});
    ASSERT_TRUE(transcript->saveTo(file));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    // Reading as text turns either line end into a plain newline. mid() cuts off the COM12 line
    // and the empty piece after the last newline.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()).split('\n').mid(0, kReadBack.size()), kReadBack);

    // A file that cannot be written is said so, and nothing else happens.
    EXPECT_FALSE(
        transcript->saveTo(QString::fromStdString((dir.path() / "none" / "t.txt").string())));
    // Exactly one message is waiting, the failed save's, so the two good saves raised none.
    const auto boxes = dialogs::takeMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("The transcript could not be saved to "))
        << boxes[0].text.toStdString();
}

// Closed, the window costs the ports nothing: no line is even formatted. Opened while a port
// is open, it hears that port from then on, timed from the port's opening.
TEST_F(Transcript, FormatsNothingWhileClosedAndHearsOpenPortsOnceOpened) {
    // The count belongs to the shared hub and may already include other tests' lines, so only
    // differences from it are compared.
    const uint64_t before = TranscriptHub::instance().formattedLines();
    portOpenAndReadBack();
    transmit("ATB?");
    EXPECT_EQ(TranscriptHub::instance().formattedLines(), before);

    TranscriptWindow* transcript = openTranscript();
    EXPECT_TRUE(transcript->shownLines().isEmpty());
    transmit("AT");
    // The first line is at 1510 ms and not at 0: the time runs from the port's opening, although
    // the window was opened later.
    EXPECT_EQ(transcript->shownLines(),
              (QStringList{"   1510 ms  COM5   > AT<CR>", "   1520 ms  COM5   < AT<CR><LF>"}));
    // Two lines, the command and its echo; with result codes off no OK follows.
    EXPECT_EQ(TranscriptHub::instance().formattedLines(), before + 2);

    QTest::keyClick(control<QListView>("transcriptList"), Qt::Key_Escape);
    EXPECT_FALSE(transcript->isVisible());
    transmit("AT");
    EXPECT_EQ(TranscriptHub::instance().formattedLines(), before + 2);
    // Closing keeps the lines already shown; the command sent while closed is missing from them.
    EXPECT_EQ(transcript->shownLines().size(), 2);
}

TEST_F(Transcript, FiltersByPortAndKeepsTheNewestLines) {
    TranscriptWindow* transcript = openTranscript();
    TranscriptModel& model = transcript->model();
    // Makes a sent line whose time and text are both n, so a shown line tells which one it is.
    const auto line = [](int n, const char* name) {
        return TranscriptLine{n, QString::fromLatin1(name), StepState::Direction::Sent,
                              QByteArray::number(n) + "\r"};
    };
    model.append(line(1, "COM12"));
    model.append(line(2, "COM1"));
    model.append(line(3, "COM12"));
    auto* filter = control<QComboBox>("portFilter");
    // Three entries for three lines: "All ports" and each port once, in the order first seen, so
    // COM12 stands before COM1.
    ASSERT_EQ(filter->count(), 3);
    EXPECT_EQ(filter->itemText(0), "All ports");
    EXPECT_EQ(filter->itemText(1), "COM12");
    EXPECT_EQ(filter->itemText(2), "COM1");
    filter->setCurrentIndex(2); // COM1, not every name beginning with it
    EXPECT_EQ(transcript->shownLines(), QStringList{"      2 ms  COM1   > 2<CR>"});
    filter->setCurrentIndex(1);
    EXPECT_EQ(transcript->shownLines().size(), 2);
    filter->setCurrentIndex(0);
    EXPECT_EQ(transcript->shownLines().size(), 3);

    for (int n = 4; n <= kLogLines + 2; ++n) {
        model.append(line(n, "COM1"));
    }
    const QStringList shown = transcript->shownLines();
    ASSERT_EQ(shown.size(), kLogLines);
    EXPECT_EQ(shown.first(), "      3 ms  COM12  > 3<CR>");
    // arg() fills both %1 places. The time column is seven wide, so three blanks fit a number of
    // four digits.
    EXPECT_EQ(shown.last(), QStringLiteral("   %1 ms  COM1   > %1<CR>").arg(kLogLines + 2));

    control<QPushButton>("clearButton")->click();
    EXPECT_TRUE(transcript->shownLines().isEmpty());
}

TEST_F(Transcript, CopiesTheSelectedLinesOrAll) {
    openTranscript();
    portOpenAndReadBack();
    auto* list = control<QListView>("transcriptList");
    // Nothing is selected yet, so the button copies the whole list, with a newline after the last
    // line too.
    control<QPushButton>("copyButton")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), kReadBack.join('\n') + '\n');

    // Row 3 is selected before row 1, yet the copy must come out in list order. Select adds to the
    // selection, so the second call keeps the first row.
    list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select);
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    control<QPushButton>("copyButton")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), kReadBack[1] + '\n' + kReadBack[3] + '\n');
}

TEST_F(Transcript, ViewMenuOpensOneWindowUsableFromTheKeyboard) {
    const QList<QAction*> menus = window->findChild<QMenuBar*>()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[1]->text(), "&View");
    EXPECT_EQ(menus[1]->menu()->actions().first(),
              window->menuCommand(CVantorellDlg::kAtTranscript));
    EXPECT_EQ(menus[1]->menu()->actions().first()->text(), "AT &Transcript");

    TranscriptWindow* transcript = openTranscript();
    EXPECT_TRUE(transcript->isWindow());
    EXPECT_FALSE(transcript->isModal());
    // Closing must only hide the window: the next opening has to return the same pointer.
    transcript->close();
    EXPECT_EQ(openTranscript(), transcript) << "one instance, shown again";
    EXPECT_TRUE(transcript->isVisible());

    // Tab goes through every control in order; each has a name a screen reader can say, and
    // the buttons and toggles an accelerator.
    const char* order[] = {"transcriptList", "portFilter", "hexView",     "copyButton",
                           "clearButton",    "saveButton", "closeButton", "transcriptList"};
    // The list of names ends with the one it began with, so the seven steps also check that Tab
    // wraps from the close button to the list.
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget* from = control<QWidget>(order[i]);
        ASSERT_NE(from, nullptr) << order[i];
        EXPECT_FALSE(from->accessibleName().isEmpty()) << order[i];
        EXPECT_EQ(nextTabStop(from)->objectName().toStdString(), order[i + 1]);
    }
    for (const char* name : {"copyButton", "clearButton", "saveButton", "closeButton"}) {
        EXPECT_TRUE(control<QPushButton>(name)->text().contains('&')) << name;
    }
    EXPECT_TRUE(control<QCheckBox>("hexView")->text().contains('&'));
}

} // namespace
