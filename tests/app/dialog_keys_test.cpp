/*
 * Sends Return, keypad Enter and Escape to the main window, to controls and pages inside it, to a
 * page shown on its own and to the About box. Each row of allCases() becomes one test: target()
 * brings its widget up, a KeyCounter on that widget counts the presses that reach it, and the main
 * window must stay open throughout. Only the About box may receive the key, and it closes on it.
 */
#include "tests/app/shell_fixture.h"

#include "app/about_dlg.h"

#include <QTabBar>

namespace {

// The order matters: caseName() indexes its table by these values, and allCases() runs from 0 to
// AboutBox. A new target goes before AboutBox, with its name at the same place in that table.
enum class Target {
    MainWindow,
    TabBar,
    SettingsPage,
    SettingsPortList,
    PairingSlavePortList,
    ConnectionPortList,
    PageOnItsOwn,
    AboutBox, // a window of its own: keeps both keys
};

struct KeyCase {
    Target target;
    Qt::Key key;
};

// Returning false lets the press go on to the widget, so the About box can still close on it. A
// count of 0 means the press was stopped before it reached the widget's own filters.
class KeyCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        presses += event->type() == QEvent::KeyPress ? 1 : 0;
        return false;
    }
};

class EnterEscapeTest : public ShellTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    QWidget* target(Target which) {
        switch (which) {
        case Target::MainWindow: return window_.get();
        case Target::TabBar: return window_->tabControl()->tabBar();
        case Target::SettingsPage: return window_->settingsPage();
        case Target::SettingsPortList: return combo(window_->settingsPage(), "portCombo");
        case Target::PairingSlavePortList:
            // The tab is selected first because the test expects the list to be visible at the
            // end.
            window_->tabControl()->setCurrentSelection(CVantorellDlg::kPairingTab);
            return combo(window_->pairingPage(), "slavePortCombo");
        case Target::ConnectionPortList:
            window_->tabControl()->setCurrentSelection(CVantorellDlg::kConnectionTab);
            return combo(window_->connectionPage(), "portCombo");
        case Target::PageOnItsOwn:
            ownPage_ = std::make_unique<CDeviceConnectDlg>();
            ownPage_->show();
            return ownPage_.get();
        case Target::AboutBox:
            about_ = std::make_unique<CAboutDlg>(window_.get());
            about_->show();
            return about_.get();
        }
        return nullptr;
    }

    // The fixture owns these because the widget must outlive target(). Deleting the About box also
    // takes it off its parent's list of children, so the window does not delete it a second time.
    std::unique_ptr<CDeviceConnectDlg> ownPage_;
    std::unique_ptr<CAboutDlg> about_;
};

TEST_P(EnterEscapeTest, KeyDownIsSwallowedInTheWindowAndItsPages) {
    showWindow();
    QWidget* widget = target(GetParam().target);
    ASSERT_NE(widget, nullptr);
    KeyCounter counter;
    widget->installEventFilter(&counter);
    const bool ownWindow = GetParam().target == Target::AboutBox;

    QTest::keyClick(widget, GetParam().key);

    EXPECT_EQ(counter.presses, ownWindow ? 1 : 0);
    EXPECT_TRUE(window_->isVisible());
    // A rejected dialog has the result 0 too, so this notices only an accept; a reject shows in
    // the visibility check above.
    EXPECT_EQ(window_->result(), 0);
    if (ownWindow) {
        EXPECT_FALSE(widget->isVisible()); // both keys close the About box
    } else {
        EXPECT_TRUE(widget->isVisible());
    }
}

std::string caseName(const KeyCase& row) {
    static const char* targets[] = {"MainWindow",           "TabBar",
                                    "SettingsPage",         "SettingsPortList",
                                    "PairingSlavePortList", "ConnectionPortList",
                                    "PageOnItsOwn",         "AboutBoxKeepsIt"};
    const char* key = row.key == Qt::Key_Escape  ? "Escape"
                      : row.key == Qt::Key_Enter ? "KeypadEnter"
                                                 : "Return";
    return std::string(targets[static_cast<int>(row.target)]) + "_" + key;
}

// Names the rows in failure messages and test names alike.
void PrintTo(const KeyCase& row, std::ostream* out) {
    *out << caseName(row);
}

std::vector<KeyCase> allCases() {
    std::vector<KeyCase> cases;
    for (int t = 0; t <= static_cast<int>(Target::AboutBox); ++t) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            cases.push_back({static_cast<Target>(t), key});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shell, EnterEscapeTest, ::testing::ValuesIn(allCases()),
                         [](const auto& param) { return caseName(param.param); });

} // namespace
