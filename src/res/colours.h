#pragma once
// The colours of the page look.

#include <QRgb>

namespace res {

// The panels of the page pictures; radio buttons on them are painted on the same colour.
inline constexpr QRgb kPanelGrey = qRgb(218, 218, 218);
// The Advanced Settings dialog's panel and its check boxes' background.
inline constexpr QRgb kDialogWhite = qRgb(255, 255, 255);

inline constexpr QRgb kPanelEdge = qRgb(200, 200, 200);
inline constexpr QRgb kTopShade = qRgb(220, 223, 228);
inline constexpr QRgb kHeadingBlue = qRgb(22, 88, 170);
inline constexpr QRgb kLabelGrey = qRgb(64, 64, 64);
inline constexpr QRgb kTitleInk = qRgb(36, 52, 78);
inline constexpr QRgb kRule = qRgb(176, 184, 196);
inline constexpr QRgb kDialogSurround = qRgb(72, 76, 82);
inline constexpr QRgb kFrameEdge = qRgb(160, 160, 160);

} // namespace res
