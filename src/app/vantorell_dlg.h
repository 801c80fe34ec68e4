#pragma once
// The main window (template 129): a menu, and a tab control whose three pages are each created
// once, the first with the window and the others when their tab is first chosen, and live until
// the window goes. Only the page on screen ever has an open port: a page is closed before it is
// hidden, and every page's ports are closed before the page is destroyed.

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <functional>
#include <memory>
#include <string>

class CDeviceConnectDlg;
class CDeviceParingDlg;
class CDeviceSetDlg;
class CTabControl;
class DeviceWatch;
class QAction;
class QMenuBar;
class ProductionWindow;
class QWidget;
class TranscriptWindow;

class CVantorellDlg : public QDialog {
    Q_OBJECT
public:
    // Tab indexes, also the order of creation, device-change refresh and tear-down.
    static constexpr int kSettingsTab = 0;
    static constexpr int kPairingTab = 1;
    static constexpr int kConnectionTab = 2;

    // Command ids of menu 129; each action carries its id as object name.
    static constexpr int kSaveSettingsFile = 32773;
    static constexpr int kLoadSettingsFile = 32776;
    static constexpr int kExit = 32782;
    static constexpr int kUserManual = 32779;
    static constexpr int kConfigurationGuide = 32777;
    static constexpr int kAbout = 32781;
    // Our own: View > AT Transcript, File > Production.
    static constexpr int kAtTranscript = 32790;
    static constexpr int kProduction = 32791;

    // How the window makes its pages, each as a child of the tab control. An empty maker
    // builds the page as the program does; tests build pages on port doubles.
    struct PageMakers {
        std::function<std::unique_ptr<CDeviceSetDlg>(QWidget* tabControl)> settings;
        std::function<std::unique_ptr<CDeviceParingDlg>(QWidget* tabControl)> pairing;
        std::function<std::unique_ptr<CDeviceConnectDlg>(QWidget* tabControl)> connection;
    };

    explicit CVantorellDlg(PageMakers makers = {}, QWidget* parent = nullptr);
    ~CVantorellDlg() override;

    CTabControl* tabControl() const { return tabControl_; }
    CDeviceSetDlg* settingsPage() const { return settingsPage_.get(); }
    // A page not made yet is made here, hidden and with its lists filled, as when its tab is
    // first chosen; null once the window has been taken down.
    CDeviceParingDlg* pairingPage();
    CDeviceConnectDlg* connectionPage();
    QAction* menuCommand(int id) const;
    // Null until View > AT Transcript first opens it.
    TranscriptWindow* transcriptWindow() const { return transcript_; }
#ifdef VANTORELL_PRODUCTION_VIEW
    // Null until File > Production first opens it.
    ProductionWindow* productionWindow() const {
        return production_;
    }
#endif

    // Takes the pages down in tab order, each with its ports closed first. Runs when the
    // window goes; later calls find nothing left to do.
    void tearDown();

    const std::wstring& settingsFilePath() const {
        return settingsFilePath_;
    }

private slots:
    // Menu commands of the settings files and manuals.
    void onSaveSettingsFile();
    void onLoadSettingsFile();
    void onUserManual();
    void onConfigurationGuide();

    void onExit();
    void onAbout();
    void onAtTranscript();
    void onProduction();
    void onTabChanged(int left, int selected);
    void onDeviceChange(unsigned event);

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createMenu();
    void createClientArea();
    void placeWindow();
    void fitOuterSize();
    void setUpTabs();
    void refreshPortLists();
    void leavePage(int tab);
    void placeBeside(QWidget* window) const;
    // The page of `tab` if it has been made.
    QWidget* page(int tab) const;

    QIcon icon_;
    bool largeIconSizesOffered_ = false;
    QMenuBar* menuBar_ = nullptr;
    QWidget* clientArea_ = nullptr;
    CTabControl* tabControl_ = nullptr;
    std::unique_ptr<CDeviceSetDlg> settingsPage_;
    std::unique_ptr<CDeviceParingDlg> pairingPage_;
    std::unique_ptr<CDeviceConnectDlg> connectionPage_;
    PageMakers makers_;
    bool tornDown_ = false;
    QFont tabFont_;
    DeviceWatch* deviceWatch_ = nullptr;
    TranscriptWindow* transcript_ = nullptr;
    ProductionWindow* production_ = nullptr;
    QMargins frameMargins_;
    // The file last chosen in the File menu's dialogs; empty at start.
    std::wstring settingsFilePath_;
};
