#pragma once
// Template ids of the program's dialogs (also their object names) and their sizes in pixels.
// Template sizes were given in dialog units of each template's own font; these are the pixel
// sizes the program works with.

#include <QSize>

namespace tmpl {

inline constexpr int kAbout = 100;
inline constexpr int kMainWindow = 129;
inline constexpr int kSettingsPage = 130;
inline constexpr int kPairingPage = 131;
inline constexpr int kConnectionPage = 137;
inline constexpr int kAdvanced = 139;
inline constexpr int kNotice = 228;

inline constexpr int kTabControl = 1000;

// Outer size of the main window, frame and caption included.
inline constexpr QSize kMainWindowOuter{814, 632};
// Each page is exactly as big as the background picture that covers it; every control of a
// page is placed within it.
inline constexpr QSize kPageSize{800, 549};
// 121 x 70 units of the notice's 18-point font (13 x 29 pixel base units), thin border outside.
inline constexpr QSize kNoticeClient{393, 254};
// The Advanced Settings dialog is as big as its background picture.
inline constexpr QSize kAdvancedClient{530, 290};
// 170 x 62 units of an 8-point dialog font (6 x 13 pixel base units).
inline constexpr QSize kAboutClient{255, 101};

} // namespace tmpl
