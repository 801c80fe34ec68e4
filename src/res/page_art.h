#pragma once
// What the background pictures of the pages and of the Advanced Settings dialog show: a title
// line, rounded panels with their headings, and the captions of the controls that sit on top
// of the picture. Each caption names the control it labels and that control's place on the
// page (as the page lays it out), and is drawn beside it, so a caption cannot drift away from
// its control without the tests noticing.

#include <QRect>
#include <QSize>
#include <vector>

namespace res {

enum class Beside { Above, Right, Left };

struct Caption {
    const char* text;
    int control; // id of the labelled control
    QRect place; // where the page puts that control (x, y, w, h of its layout)
    Beside where;
};

struct Panel {
    QRect rect;
    const char* heading;   // nullptr: no heading
    int headingInset = 14; // from the panel's left edge
};

enum class Backdrop {
    Page,   // white shading to light grey at the top, grey panels
    Dialog, // a white rounded panel on dark grey
};

struct PageArt {
    int picture;
    QSize size;
    Backdrop backdrop;
    const char* title;
    std::vector<Panel> panels;
    std::vector<Caption> captions;
};

const std::vector<PageArt>& pageArts();
const PageArt* findPageArt(int picture);

// Where a caption's text is drawn, and how it is aligned there.
QRect captionRect(const Caption& caption);
int captionAlignment(const Caption& caption);

} // namespace res
