#pragma once
// Fonts given the way the dialogs were designed: a cell height and an average character width
// in pixels, a weight and a face. The designed face ("Microsoft Sans Serif") comes with Windows;
// elsewhere it is replaced by the closest one there is: Nimbus Sans, whose letters are as wide
// as the designed face's, else Liberation Sans or Arimo, else DejaVu Sans (wider, so narrowed).
//
// Sizes are taken from the letters, not from the line height a face declares: faces on Linux
// declare very different line gaps for the same letter size. The cell height gives the em
// size (cell = 1.15 em, as in the designed face), and the average width gives the stretch,
// measured on the lower-case alphabet against the designed face's proportions.

#include <QFont>
#include <QString>

QFont dialogFont(int cellHeight, int averageWidth, int weight, const QString& face);

// The font of the tab control and of every page: 15 pixels high, 6 wide, normal weight.
QFont pageFont();
