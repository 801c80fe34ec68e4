#pragma once
// What the background pictures of the pages and of the Advanced Settings dialog show: a title
// line, rounded panels with their headings, and the captions of the controls that sit on top
// of the picture. Each caption names the control it labels and takes that control's place from
// the page's control table, so a caption moves with its control.

#include <QRect>
#include <QSize>
#include <vector>

namespace res {

enum class Beside { Above, Right, Left };

struct Caption {
    const char* text;
    const char* control; // object name of the labelled control
    QRect place;         // its place, from the page's control table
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
