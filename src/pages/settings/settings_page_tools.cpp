// The page's settings file commands and its Advanced Settings dialog. Neither talks to the
// modem: they change the wanted settings, which the next Save Setting writes.

#include "pages/common/field_check.h"
#include "pages/settings/advanced_dlg.h"
#include "pages/settings/device_set_dlg.h"
#include "pages/settings/settings_file.h"
#include "platform/profile.h"
#include "protocol/messages.h"
#include "ui/dialogs.h"

// Only the wanted settings are written: names typed but not yet saved to the modem stay out of
// the file.
void CDeviceSetDlg::writeSettingsFile(const std::wstring& path) {
    if (!::writeSettingsFile(path, wanted())) {
        dialogs::showMessage(msg::kSettingsFileNotWritten, this);
    }
}

// A file that is not there loads as the keys' defaults; one that is there but cannot be read,
// or holds a text the modem must not be sent, changes nothing, so the values on the page are
// not lost.
void CDeviceSetDlg::readSettingsFile(const std::wstring& path) {
    if (!profile::Document::load(path).ok()) {
        dialogs::showMessage(msg::kSettingsFileNotRead, this);
        return;
    }
    ModemSettings loaded = wanted();
    ::readSettingsFile(path, loaded);
    if (const QString refused = refusedField(textFields(loaded)); !refused.isEmpty()) {
        dialogs::showMessage(
            QString::fromLatin1(msg::kSettingsFileRefused) + QLatin1Char('\n') + refused, this);
        return;
    }
    wanted() = loaded;
    updateControls();
}

void CDeviceSetDlg::openAdvancedSettings() {
    CAdvancedDlg dialog(this, wanted());
    dialog.exec();
}
