#pragma once
// Fonts given the way the dialogs were designed: a cell height and an average character width
// in pixels, a weight and a face. A face this machine lacks falls back to a similar sans-serif
// one, sized and narrowed to the same metrics.

#include <QFont>
#include <QString>

QFont dialogFont(int cellHeight, int averageWidth, int weight, const QString& face);

// The font of the tab control and of every page: 15 pixels high, 6 wide, normal weight.
QFont pageFont();
