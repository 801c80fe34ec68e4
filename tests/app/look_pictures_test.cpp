// The drawn pictures: sizes, the looks of each button, captions placed beside the controls they
// label, the page font.

#include "pages/connection/device_connect_dlg.h"
#include "pages/pairing/device_paring_dlg.h"
#include "pages/settings/advanced_dlg.h"
#include "pages/settings/device_set_dlg.h"
#include "res/faces.h"
#include "res/page_art.h"
#include "res/pictures.h"
#include "ui/bitmap_button.h"
#include "ui/dialog_font.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// GoogleTest allows only letters, digits and underscores in the names of parameterized tests, so
// "Save Settings" becomes "SaveSettings". Names must also be unique, so two captions may not
// differ in spaces or punctuation alone.
QString rowName(const char* text) {
    QString name;
    for (QChar c : QString::fromLatin1(text)) {
        if (c.isLetterOrNumber()) {
            name += c;
        }
    }
    return name;
}

// Faces -------------------------------------------------------------------------------------

} // namespace

namespace res {
// GoogleTest finds PrintTo() through the namespace of the argument's type, so this one has to
// stand in res and not in the unnamed namespace around the tests.
void PrintTo(const ButtonFaces& faces, std::ostream* out) {
    *out << faces.caption;
}
} // namespace res

namespace {

class ButtonLooks : public testing::TestWithParam<res::ButtonFaces> {};

TEST_P(ButtonLooks, ShareTheButtonsSize) {
    const res::ButtonFaces& button = GetParam();
    int looks = 0;
    for (int number : {button.normal, button.disabled, button.highlighted}) {
        // A 0 stands for a look the button does not have. The count after the loop makes sure that
        // a row with three zeros does not pass unnoticed.
        if (number == 0) {
            continue;
        }
        ++looks;
        SCOPED_TRACE(number);
        EXPECT_EQ(res::pictureSize(number), button.size);
        const QPixmap face = res::picture(number);
        ASSERT_FALSE(face.isNull());
        EXPECT_EQ(face.size(), button.size);
    }
    EXPECT_GE(looks, 1);
}

TEST_P(ButtonLooks, ExchangingTheFaceKeepsTheButtonsPlaceAndSize) {
    const res::ButtonFaces& button = GetParam();
    res::installFaces();
    QWidget page;
    BitmapButton face(QString::fromLatin1(button.caption), &page);
    // A place away from the origin, so that a face change that moved the button back to (0, 0)
    // would show.
    face.move(37, 41);
    const int first = button.normal != 0 ? button.normal : button.disabled;
    face.setLook(first);
    face.sizeToFace();
    EXPECT_EQ(face.size(), button.size);
    // Ends with the first look again, so the way back is tested as well as the way out.
    for (int number : {button.normal, button.disabled, button.highlighted, first}) {
        if (number != 0) {
            face.setLook(number);
            face.sizeToFace();
            EXPECT_EQ(face.geometry(), QRect(QPoint(37, 41), button.size)) << number;
        }
    }
    // The provider is shared by all bitmap buttons and would otherwise stay in place for the tests
    // that follow.
    BitmapButton::setFaceProvider({});
}

INSTANTIATE_TEST_SUITE_P(EveryButton, ButtonLooks,
                         testing::ValuesIn(res::buttonFaces().begin(), res::buttonFaces().end()),
                         [](const auto& row) { return rowName(row.param.caption).toStdString(); });

TEST(ButtonLooks, LooksCanBeToldApart) {
    const res::ButtonFaces* port = res::findFace(162);
    ASSERT_NE(port, nullptr);
    const QImage normal = res::picture(162).toImage();
    EXPECT_NE(normal, res::picture(163).toImage());
    EXPECT_NE(normal, res::picture(203).toImage());
    // Blue, grey and bright blue in the middle of the upper half.
    const QPoint sample(5, 6);
    const QColor blue = normal.pixelColor(sample);
    const QColor grey = res::picture(163).toImage().pixelColor(sample);
    const QColor bright = res::picture(203).toImage().pixelColor(sample);
    // The limits describe the kind of colour, not an exact shade, so the drawing may be tuned a
    // little without breaking the test. A pixel with red 40 and blue 120 passes as blue, being 80
    // apart; a grey may have red and blue at most 7 apart.
    EXPECT_GT(blue.blue(), blue.red() + 60);
    EXPECT_LT(std::abs(grey.red() - grey.blue()), 8);
    EXPECT_GT(bright.lightness(), blue.lightness() + 20);
}

TEST(ButtonLooks, UnknownNumbersHaveNoFace) {
    // 0 marks a missing look in the table, so a plain search for it could wrongly hit a button
    // that lacks one.
    EXPECT_EQ(res::findFace(0), nullptr);
    EXPECT_EQ(res::findFace(161 + 1000), nullptr);
    EXPECT_TRUE(res::picture(12345).isNull());
    EXPECT_TRUE(res::pictureSize(12345).isEmpty());
}

// Backgrounds and frames ----------------------------------------------------------------------

struct PictureRow {
    const char* name;
    int number;
    QSize size;
};

void PrintTo(const PictureRow& row, std::ostream* out) {
    *out << row.name;
}

class PictureSizes : public testing::TestWithParam<PictureRow> {};

TEST_P(PictureSizes, AreDrawnAtTheirOwnSize) {
    const PictureRow& row = GetParam();
    EXPECT_EQ(res::pictureSize(row.number), row.size);
    const QPixmap drawn = res::picture(row.number);
    EXPECT_EQ(drawn.size(), row.size);
    // Copies of a pixmap share their cache key as long as they share their pixels, so equal keys
    // show that the second call did not draw again.
    EXPECT_EQ(res::picture(row.number).cacheKey(), drawn.cacheKey()) << "drawn once, then kept";
}

// A control repaints only the part a child uncovered; painted piece by piece, through tiles
// that cut across panels, captions and edges, the picture must come out the same.
TEST_P(PictureSizes, PaintedInPiecesIsTheWholePicture) {
    const PictureRow& row = GetParam();
    const QImage whole = res::picture(row.number).toImage();
    QImage pieces(whole.size(), whole.format());
    // Magenta shows up any pixel that no tile painted, since the comparison at the end then fails.
    pieces.fill(Qt::magenta);
    QPainter p(&pieces);
    // An 800 by 549 picture takes 9 columns and 9 rows of tiles. The last column starts at 776 and
    // reaches past the right edge, where the painter cuts it off.
    for (int y = 0; y < row.size.height(); y += 61) {
        for (int x = 0; x < row.size.width(); x += 97) {
            const QRect tile(x, y, 97, 61);
            // Keeps the clip, and whatever state paintPicture() may change, from carrying over
            // into the next tile.
            p.save();
            p.setClipRect(tile);
            res::paintPicture(p, row.number, tile);
            p.restore();
        }
    }
    // The painter has to be finished before the image it paints on is compared.
    p.end();
    EXPECT_EQ(pieces, whole);
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, PictureSizes,
                         testing::Values(PictureRow{"Settings", 215, {800, 549}},
                                         PictureRow{"Pairing", 214, {800, 549}},
                                         PictureRow{"Connection", 213, {800, 549}},
                                         PictureRow{"Advanced", 221, {530, 290}},
                                         PictureRow{"LogFrame", 201, {320, 192}},
                                         PictureRow{"ListFrame", 202, {320, 367}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PictureSizes, FramesAreWhiteWithAThinGreyBorder) {
    const QImage frame = res::picture(res::kLogFrame).toImage();
    EXPECT_EQ(frame.pixelColor(0, 0), frame.pixelColor(319, 191));
    // The left edge is darker than the white inside, and (1, 1) below is already white, so the
    // border is exactly one pixel thick there.
    EXPECT_LT(frame.pixelColor(0, 100).lightness(), 200);
    EXPECT_EQ(frame.pixelColor(160, 96), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(1, 1), QColor(Qt::white));
}

// Captions beside their controls -------------------------------------------------------------

struct PageRow {
    const char* name;
    int picture;
    // A function rather than a finished page: the rows exist before the tests run, and each test
    // gets a fresh page of its own.
    std::function<std::unique_ptr<QWidget>()> make;
};

void PrintTo(const PageRow& row, std::ostream* out) {
    *out << row.name;
}

class Captions : public testing::TestWithParam<PageRow> {
protected:
    void SetUp() override {
        page_ = GetParam().make();
        // The page is shown before anything is measured, because children count as visible only
        // when their parent is shown.
        page_->show();
        art_ = res::findPageArt(GetParam().picture);
        // A fatal failure in SetUp() keeps the test body from running, so the tests use art_
        // without checking it.
        ASSERT_NE(art_, nullptr);
    }
    QWidget* control(const char* name) const { return page_->findChild<QWidget*>(name); }
    // Where the caption's letters are, within its text rectangle.
    QRect inkOf(const res::Caption& caption) const {
        // Measures with the page's font, in the rectangle and alignment given for the caption. The
        // result is the space the letters take, which can be much smaller than the caption's
        // rectangle.
        return QFontMetrics(page_->font())
            .boundingRect(res::captionRect(caption), res::captionAlignment(caption),
                          QString::fromLatin1(caption.text));
    }

    std::unique_ptr<QWidget> page_;
    const res::PageArt* art_ = nullptr;
};

TEST_P(Captions, SitBesideTheControlTheyLabel) {
    for (const res::Caption& caption : art_->captions) {
        SCOPED_TRACE(caption.text);
        const QWidget* labelled = control(caption.control);
        ASSERT_NE(labelled, nullptr);
        // The caption's place repeats the rectangle of the control it labels. Moving a control on
        // the page without changing the art, or the other way round, fails here. Heights are left
        // out for captions above their control, and widths are not compared at all.
        EXPECT_EQ(labelled->pos(), caption.place.topLeft());
        if (caption.where != res::Beside::Above) {
            EXPECT_EQ(labelled->height(), caption.place.height());
        }
    }
}

TEST_P(Captions, CoverNoControlAndStayOnTheirPanel) {
    const QList<QWidget*> controls = page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const res::Caption& caption : art_->captions) {
        SCOPED_TRACE(caption.text);
        const QRect ink = inkOf(caption);
        EXPECT_TRUE(QRect(QPoint(), art_->size).contains(ink));
        for (const QWidget* other : controls) {
            // The page's own pictures lie under everything.
            const bool picture = other->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                                 qobject_cast<const QLabel*>(other) != nullptr;
            if (other->isVisible() && !picture) {
                EXPECT_FALSE(ink.intersects(other->geometry())) << qPrintable(other->objectName());
            }
        }
        if (art_->backdrop == res::Backdrop::Page) {
            bool onPanel = false;
            for (const res::Panel& panel : art_->panels) {
                // The letters must lie wholly within one panel, 4 pixels clear of its edges: a
                // panel 100 by 50 at (10, 10) leaves 92 by 42 from (14, 14). A caption that
                // straddles two panels lies on neither.
                onPanel = onPanel || panel.rect.adjusted(4, 4, -4, -4).contains(ink);
            }
            EXPECT_TRUE(onPanel);
        }
    }
}

TEST_P(Captions, DoNotOverlapEachOther) {
    for (size_t i = 0; i < art_->captions.size(); ++i) {
        // Starting at i + 1 compares each pair once and no caption with itself; three captions
        // give the pairs 0-1, 0-2 and 1-2.
        for (size_t j = i + 1; j < art_->captions.size(); ++j) {
            EXPECT_FALSE(inkOf(art_->captions[i]).intersects(inkOf(art_->captions[j])))
                << art_->captions[i].text << " / " << art_->captions[j].text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPage, Captions,
                         testing::Values(PageRow{"Settings", 215,
                                                 [] {
                                                     return std::make_unique<CDeviceSetDlg>();
                                                 }},
                                         PageRow{"Pairing", 214,
                                                 [] {
                                                     return std::make_unique<CDeviceParingDlg>();
                                                 }},
                                         PageRow{"Connection", 213,
                                                 [] {
                                                     return std::make_unique<CDeviceConnectDlg>();
                                                 }},
                                         PageRow{"Advanced", 221,
                                                 [] {
                                                     // Static because the dialog is returned and lives on
                                                     // in the fixture, long after a local of this
                                                     // function would be gone.
                                                     static ModemSettings wanted;
                                                     return std::make_unique<CAdvancedDlg>(nullptr,
                                                                                           wanted);
                                                 }}),
                         [](const auto& row) { return std::string(row.param.name); });

// Fonts ------------------------------------------------------------------------------------

double lowerCaseAdvance(const QFont& font) {
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // The mean over the 26 letters, in fractions of a pixel, so that rounding each letter does not
    // blur the 5 percent allowed below.
    return QFontMetricsF(font).horizontalAdvance(alphabet) / alphabet.size();
}

TEST(DialogFonts, TakeTheirSizeFromTheLetters) {
    // The designed face's lower-case letters are 1.064 times its average width.
    struct Row {
        int cell, width, em;
    };
    for (const Row& row : {Row{15, 6, 13}, Row{29, 12, 25}, Row{13, 0, 11}}) {
        SCOPED_TRACE(row.cell);
        const QFont font = dialogFont(row.cell, row.width, 400, "Microsoft Sans Serif");
        // QFontInfo reports the font actually found on the system, whereas the QFont itself would
        // only repeat what was asked for.
        EXPECT_EQ(QFontInfo(font).pixelSize(), row.em);
        EXPECT_EQ(QFontInfo(font).weight(), QFont::Normal);
        // A width of 0 asks for no particular width, so only size and weight are checked. For
        // width 6 the letters must average 6.384 pixels, give or take 0.3.
        if (row.width > 0) {
            EXPECT_NEAR(lowerCaseAdvance(font), row.width * 1.064, row.width * 0.05);
        }
    }
}

TEST(DialogFonts, PagesUseThePageFont) {
    const QFont font = pageFont();
    // The pages here are temporaries that are never shown, so the font has to be in place as soon
    // as the constructor is done.
    EXPECT_EQ(CDeviceSetDlg().font(), font);
    EXPECT_EQ(CDeviceConnectDlg().font(), font);
    EXPECT_EQ(CDeviceParingDlg().font(), font);
    ModemSettings wanted;
    EXPECT_EQ(CAdvancedDlg(nullptr, wanted).font(), font);
}

} // namespace
