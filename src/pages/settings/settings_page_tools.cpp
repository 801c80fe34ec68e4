// The page's settings file commands and its Advanced Settings dialog. Neither talks to the
// modem: they change the wanted settings, which the next Save Setting writes.

#include "app/dialogs.h"
#include "pages/settings/advanced_dlg.h"
#include "pages/settings/device_set_dlg.h"
#include "pages/settings/settings_file.h"
#include "platform/profile.h"
#include "protocol/messages.h"

// Only the wanted settings are written: names typed but not yet saved to the modem stay out of
// the file.
void CDeviceSetDlg::writeSettingsFile(const std::wstring& path) {
    if (!::writeSettingsFile(path, wanted())) {
        dialogs::showMessage(msg::kSettingsFileNotWritten, this);
    }
}

// A file that is not there loads as the keys' defaults; one that is there but cannot be read
// changes nothing, so the values on the page are not lost to defaults.
void CDeviceSetDlg::readSettingsFile(const std::wstring& path) {
    if (!profile::Document::load(path).ok()) {
        dialogs::showMessage(msg::kSettingsFileNotRead, this);
        return;
    }
    ::readSettingsFile(path, wanted());
    updateControls();
}

void CDeviceSetDlg::openAdvancedSettings() {
    CAdvancedDlg dialog(this, wanted());
    dialog.exec();
}
