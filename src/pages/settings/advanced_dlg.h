#pragma once
// The Advanced Settings dialog (template 139): five on/off switches of the modem that the page
// does not show. It edits only the wanted settings; they reach the modem with the next Save
// Setting. OK stores the boxes, Cancel (or closing the window) stores nothing.

#include "protocol/modem_settings.h"

#include <QDialog>
#include <array>

class BitmapButton;
class QCheckBox;

class CAdvancedDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAutoConnect = 1035;
    static constexpr int kEcho = 1036;
    static constexpr int kCommandResponse = 1037;
    static constexpr int kEscape = 1038;
    static constexpr int kSleep = 1039;

    CAdvancedDlg(QWidget* parent, ModemSettings& wanted);
    ~CAdvancedDlg() override;

    void accept() override;

private:
    void createControls();
    void loadChecks();
    void pullChecks();

    ModemSettings& wanted_;
    std::array<QCheckBox*, 5> boxes_{};
    std::array<int, 5> checks_{};
    BitmapButton* ok_ = nullptr;
    BitmapButton* cancel_ = nullptr;
};
