// The frame the screens stand on: symbols, pills and the coalesced rebuilds.
#include "app/ui/PillPainter.hpp"
#include "app/ui/RebuildCoalescer.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include "tests/support/CaseLabel.hpp"
#include "tests/support/ui/Screenshots.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>

namespace bramlet {
namespace {

// Every symbol name the two screens and the shell show.
const char* const screenSymbols[] = {"arrow.clockwise",
                                     "arrow.counterclockwise",
                                     "arrow.counterclockwise.circle.fill",
                                     "arrow.down",
                                     "arrow.down.circle.fill",
                                     "arrow.triangle.2.circlepath",
                                     "arrow.up",
                                     "arrow.up.arrow.down",
                                     "arrow.up.circle.fill",
                                     "archivebox",
                                     "checkmark",
                                     "checkmark.circle.fill",
                                     "checkmark.seal.fill",
                                     "checkmark.shield",
                                     "cpu",
                                     "dial.high.fill",
                                     "doc.badge.gearshape",
                                     "exclamationmark.circle",
                                     "exclamationmark.triangle.fill",
                                     "externaldrive",
                                     "externaldrive.badge.exclamationmark",
                                     "eye.fill",
                                     "forward.fill",
                                     "info.circle",
                                     "info.circle.fill",
                                     "lock.shield",
                                     "magnifyingglass",
                                     "music.note.list",
                                     "plus.circle.fill",
                                     "plus.rectangle.on.folder",
                                     "safari",
                                     "shield.lefthalf.filled",
                                     "shippingbox",
                                     "shippingbox.and.arrow.backward",
                                     "slider.horizontal.3",
                                     "speaker.slash",
                                     "square.and.arrow.up",
                                     "stop.circle",
                                     "terminal",
                                     "trash",
                                     "trash.circle.fill",
                                     "waveform.badge.magnifyingglass",
                                     "xmark",
                                     "xmark.circle",
                                     "xmark.circle.fill",
                                     "xmark.octagon.fill",
                                     "xmark.shield"};

// Draws every symbol in the same colour, size and pixel format, so that two results can be
// compared directly and fixed pixel positions mean the same in each test.
QImage drawn(const QString& name) {
    return Symbols::pixmap(name, Qt::black, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the pixels with more than about a quarter of full opacity (64 of 255), which leaves out
// the faint edges of smoothed lines.
int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
        }
    }
    return count;
}

class ScreenSymbol : public ::testing::TestWithParam<const char*> {};

// An unknown name can be drawn as well, so drawing something proves little. A listed symbol must
// be known, have visible ink and differ from what an unknown name gives.
TEST_P(ScreenSymbol, IsOursAndDrawsAPictureOfItsOwn) {
    EXPECT_FALSE(Symbols::isKnown("no.such.symbol"));
    EXPECT_TRUE(Symbols::isKnown(GetParam()));
    const QImage image = drawn(GetParam());
    // The picture has 32 by 32 pixels, 1024 in all, so this only rules out an empty or nearly
    // empty one.
    EXPECT_GT(inkedPixels(image), 20);
    EXPECT_NE(image, drawn("no.such.symbol"));
}

INSTANTIATE_TEST_SUITE_P(Symbols, ScreenSymbol, ::testing::ValuesIn(screenSymbols),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "arrow.up.arrow.down" becomes "arrow_up_arrow_down".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(Symbols, NoTwoScreenSymbolsDrawTheSamePicture) {
    // The raw pixels are the key and the first symbol that drew them is the value, so each picture
    // is compared with all earlier ones by a single insertion.
    std::map<QByteArray, QString> pictures;
    for (const char* name : screenSymbols) {
        const QImage image = drawn(name);
        // The byte array copies the pixels, so the key stays valid after the image of this round
        // is gone.
        const QByteArray bits(reinterpret_cast<const char*>(image.constBits()),
                              static_cast<int>(image.sizeInBytes()));
        // When the key already exists nothing is inserted and the entry is the earlier one, which
        // lets the message name both symbols.
        const auto [entry, fresh] = pictures.emplace(bits, name);
        EXPECT_TRUE(fresh) << name << " draws the same picture as " << entry->second.toStdString();
    }
}

TEST(Symbols, FilledContainersKnockTheirGlyphOut) {
    // The glyph of a filled circle is cut out, so its centre line has clear pixels where the
    // outlined circle has ink, and the filled one has more ink overall.
    const QImage filled = drawn("plus.circle.fill");
    const QImage outlined = drawn("plus.circle");
    // This is the middle of the 32-pixel picture, where the two bars of the plus cross: fully
    // clear in the filled form, inked in the outlined one.
    EXPECT_EQ(qAlpha(filled.pixel(16, 16)), 0);
    EXPECT_GT(qAlpha(outlined.pixel(16, 16)), 128);
    EXPECT_GT(inkedPixels(filled), inkedPixels(outlined));
}

TEST(Symbols, TurningArrowsOpenOnTheSideTheyTurnTo) {
    // Ink near a point of the open circle (centre 16, 16.6, radius 10.9 at 32 pixels), at an
    // angle counted counter-clockwise from three o'clock.
    const auto inkAt = [](const QImage& image, double degrees) {
        const double angle = degrees * M_PI / 180;
        // The sine is subtracted below because image rows count downwards. At 55 degrees the point
        // is (22, 8), upper right; at 125 degrees it is (10, 8), its mirror image at the upper
        // left.
        const int x = static_cast<int>(std::lround(16 + 10.9 * std::cos(angle)));
        const int y = static_cast<int>(std::lround(16.6 - 10.9 * std::sin(angle)));
        // The strongest opacity in a 3 by 3 block is returned. An arc that misses the computed
        // point by one pixel is still found, and a gap counts as open only if all nine pixels are
        // clear.
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                most = std::max(most, qAlpha(image.pixel(x + dx, y + dy)));
            }
        }
        return most;
    };
    // Clockwise: its head at the top points right, into the gap at the upper right.
    const QImage clockwise = drawn("arrow.clockwise");
    EXPECT_EQ(inkAt(clockwise, 55), 0);
    EXPECT_GT(inkAt(clockwise, 125), 128);
    // The mirrored arrow swaps the two angles: its gap is at the upper left and its arc at the
    // upper right.
    const QImage counterclockwise = drawn("arrow.counterclockwise");
    EXPECT_EQ(inkAt(counterclockwise, 125), 0);
    EXPECT_GT(inkAt(counterclockwise, 55), 128);
}

TEST(Symbols, ADisabledButtonGreysItsSymbolAsItsTitle) {
    const QColor disabled = QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    // Red is asked for so that a symbol that kept its own colour when disabled would stand out
    // against the palette's grey.
    const QImage image = Symbols::icon("stop.circle", Qt::red, 16)
                             .pixmap(QSize(16, 16), QIcon::Disabled)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only fully opaque pixels are compared, since the colour of a half-clear edge pixel
            // can shift by rounding when opacity is applied and removed.
            if (qAlpha(pixel) == 255) {
                ++inked;
                EXPECT_EQ(QColor(pixel).rgb(), disabled.rgb()) << x << "," << y;
            }
        }
    }
    // Without this the test would also pass on an empty picture, where the loop compares nothing.
    EXPECT_GT(inked, 0);
}

// Pairs a button role with the tint its fill must have; the label names the case in test names and
// failure messages.
struct RoleCase {
    std::string label;
    ScreenParts::ButtonRole role;
    Tint fill;
};
void PrintTo(const RoleCase& c, std::ostream* os) {
    *os << c.label;
}

class ProminentButton : public ::testing::TestWithParam<RoleCase> {};

// The fill is the colour itself, not the platform's lightened and greyed bezel, so the light
// title stays readable; a disabled one keeps the platform's plain bezel.
TEST_P(ProminentButton, IsFilledWithItsOwnColourBehindALightTitle) {
    const RoleCase& c = GetParam();
    const QColor fill = Theme::color(c.fill);
    QPushButton button("Install (2)");
    ScreenParts::setButtonRole(&button, c.role);
    // The button is never laid out, so it gets its size here; the sampling point below depends on
    // it.
    button.resize(120, 26);
    // Each call grabs the button again, so the second one sees the disabled state. The pixel is
    // (6, 13) in a 120 by 26 button: inside the left edge and clear of the centred title.
    const auto fillOf = [&button] {
        return QColor(button.grab().toImage().pixel(6, button.height() / 2));
    };
    EXPECT_EQ(fillOf().rgb(), fill.rgb());
    EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::ButtonText).lightness(), 255);
    button.setEnabled(false);
    // The plain bezel's colour depends on the platform style, so the check only asks that the
    // role's fill is gone.
    EXPECT_NE(fillOf().rgb(), fill.rgb());
}

INSTANTIATE_TEST_SUITE_P(
    ButtonRoles, ProminentButton,
    ::testing::Values(RoleCase{"Prominent", ScreenParts::ButtonRole::prominent, Tint::accent},
                      RoleCase{"DestructiveProminent",
                               ScreenParts::ButtonRole::destructiveProminent, Tint::red}),
    test::CaseLabel());

// The name is stored on the widget as a property next to the drawn picture, so a check can ask
// which symbol a widget shows without comparing pixels. Labels and buttons use the same property.
TEST(Symbols, WidgetsCarryTheNameTheyShow) {
    QLabel label;
    Symbols::setSymbol(&label, "cpu", Qt::green, 14);
    EXPECT_EQ(label.property(Symbols::property).toString(), "cpu");
    EXPECT_FALSE(label.pixmap().isNull());

    QPushButton button;
    Symbols::setSymbol(&button, "trash", Qt::red, 12);
    EXPECT_EQ(button.property(Symbols::property).toString(), "trash");
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(button.iconSize(), QSize(12, 12));

    // The label is made without a parent here, so the test has to own and delete it.
    std::unique_ptr<QLabel> made(Symbols::label("info.circle", Qt::gray, 12));
    EXPECT_EQ(made->property(Symbols::property).toString(), "info.circle");
    EXPECT_EQ(made->size(), QSize(12, 12));
}

TEST(Pills, ASymbolWidensThePillAndTheShapeHugsTheText) {
    const PillLook look = PillLook::tinted(Theme::color(Tint::green));
    const QSizeF plain = pillSize(look, "Skipped");
    const QSizeF withSymbol = pillSize(look, "Skipped", "forward.fill");
    // The gap alone is not enough: the pill must grow by more than the spacing, because the symbol
    // needs room of its own as well.
    EXPECT_GT(withSymbol.width(), plain.width() + look.spacing);
    EXPECT_EQ(withSymbol.height(), plain.height());
    EXPECT_LT(pillSize(look, "New").width(), plain.width());

    // Drawn at its size: the capsule is filled at 13 % of the tint and its ends are round.
    QImage image(plain.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined pixels, so it has to be cleared before opacity is read from it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintPill(painter, QPointF(0, 0), look, "Skipped");
    painter.end();
    // The corner lies outside the round end of the capsule and stays clear. The sample below sits
    // near the left end, before the text: 13 % of 255 is about 33, and the tolerance of 8 accepts
    // 26 to 41.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_NEAR(qAlpha(image.pixel(3, image.height() / 2)), 255 * 0.13, 8);
}

// The smallest model a coalescer can watch: two published values that announce their changes
// through the object they belong to. The base is constructed before the members, so they can be
// given a reference to it.
class Model : public Observable {
public:
    Published<int, Model> count{*this, "count", 0};
    Published<QString, Model> title{*this, "title"};
    void setCount(int value) { count.set(value); }
    void setTitle(QString value) { title.set(std::move(value)); }
};

// Changes only mark parts, and the marked parts run on the next turn of the event loop. Each step
// therefore makes its changes first, then turns the loop and counts the runs.
TEST(RebuildCoalescer, RunsEachPartOnceANextTurnAndOnlyForWhatItReads) {
    Model model;
    QObject owner;
    // The owner is the parent and deletes the coalescer. It is declared after the model and so
    // destroyed before it, which keeps the coalescer from outliving what it watches.
    auto* rebuilds = new RebuildCoalescer(model, &owner);
    std::vector<int> countsSeen;
    int titleRebuilds = 0;
    rebuilds->watch({model.count}, [&] { countsSeen.push_back(model.count()); });
    // This part reads both values, so a change to either one marks it, while the part above must
    // ignore the title.
    rebuilds->watch({model.title, model.count}, [&] { ++titleRebuilds; });

    model.setCount(1);
    model.setCount(2);
    model.setCount(3);
    // A rebuild during setCount would have recorded 1 already. Because all three changes fall into
    // one turn, the part runs once and sees only the last value, 3.
    EXPECT_TRUE(countsSeen.empty()) << "rebuilt inside the change";
    QApplication::processEvents();
    EXPECT_EQ(countsSeen, std::vector<int>{3});
    EXPECT_EQ(titleRebuilds, 1);

    model.setTitle("Batch");
    QApplication::processEvents();
    // The list is unchanged, so the part that reads only the count did not run for the new title.
    EXPECT_EQ(countsSeen, std::vector<int>{3});
    EXPECT_EQ(titleRebuilds, 2);

    model.setCount(3); // no change: nothing announced
    QApplication::processEvents();
    EXPECT_FALSE(rebuilds->hasPending());
    EXPECT_EQ(titleRebuilds, 2);
}

TEST(RebuildCoalescer, FlushRunsMarkedPartsAtOnceAndTheQueuedTurnFindsNothing) {
    Model model;
    QObject owner;
    auto* rebuilds = new RebuildCoalescer(model, &owner);
    int runs = 0;
    rebuilds->watch({model.count}, [&] { ++runs; });
    model.setCount(5);
    // The change has marked the part and queued a turn, but nothing has run yet; flush does that
    // work without waiting for the loop.
    EXPECT_TRUE(rebuilds->hasPending());
    rebuilds->flush();
    EXPECT_EQ(runs, 1);
    // The queued turn still comes round after the flush. The count must stay at 1, which shows
    // that flush also cleared the mark.
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

// Covers both ways a late rebuild could happen: one already pending when the owner is destroyed,
// and one caused by a change made afterwards. Neither may run.
TEST(RebuildCoalescer, StopsWithItsOwner) {
    Model model;
    int runs = 0;
    {
        QObject owner;
        auto* rebuilds = new RebuildCoalescer(model, &owner);
        rebuilds->watch({model.count}, [&] { ++runs; });
        // This leaves a rebuild waiting at the moment the scope ends and the owner takes the
        // coalescer with it.
        model.setCount(1);
    }
    QApplication::processEvents();
    model.setCount(2);
    QApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

// A sheet of every symbol and the pill looks, for a person to look at.
TEST(FrameSheet, Screenshot) {
    QWidget sheet;
    sheet.setObjectName("frameSheet");
    auto* grid = new QGridLayout(&sheet);
    int index = 0;
    for (const QString& name : Symbols::knownNames()) {
        auto* cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(2, 2, 2, 2);
        row->addWidget(Symbols::label(name, Theme::color(Tint::primary), 18));
        auto* text = new QLabel(name);
        text->setFont(QFont(text->font().family(), 8));
        row->addWidget(text);
        // Cells fill four columns row by row: index 5 goes to row 1, column 1.
        grid->addWidget(cell, index / 4, index % 4);
        ++index;
    }
    // A bare widget that paints one pill, so the sheet shows the painter's own output without any
    // other widget's styling.
    struct Pill : QWidget {
        PillLook look;
        QString text, symbol;
        Pill(PillLook l, QString t, QString s) : look(l), text(t), symbol(s) {
            // The two extra pixels each way leave a margin of one on every side, matching the
            // offset of (1, 1) used when painting, so smoothed edges are not cut off.
            setFixedSize(pillSize(look, text, symbol).toSize() + QSize(2, 2));
        }
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            paintPill(painter, QPointF(1, 1), look, text, symbol);
        }
    };
    // index now equals the number of symbols, and this row always lies below the last one used.
    // With 9 symbols rows 0 to 2 are taken and the pills go to row 3; with 8 they also go to row 3
    // and row 2 stays empty.
    const int pillRow = index / 4 + 1;
    auto* pills = new QHBoxLayout;
    pills->addWidget(
        new Pill(PillLook::tinted(Theme::color(Tint::blue)), "New", "plus.circle.fill"));
    pills->addWidget(new Pill(PillLook::tinted(Theme::color(Tint::green)), "Verified (3)",
                              "checkmark.circle.fill"));
    pills->addWidget(new Pill(PillLook::tinted(Theme::color(Tint::orange)), "Review", "eye.fill"));
    pills->addWidget(
        new Pill(PillLook::tinted(Theme::color(Tint::red)), "Failed", "xmark.octagon.fill"));
    pills->addWidget(new Pill(PillLook::tinted(Theme::color(Tint::secondary)), "Skipped", ""));
    pills->addWidget(new Pill(PillLook::tinted(Theme::color(Tint::purple)), "Drag-Copy", ""));
    pills->addWidget(new Pill(PillLook::tag(), "VST3", ""));
    // The stretch takes up the spare width, so the pills keep their fixed sizes and stay together
    // at the left.
    pills->addStretch();
    grid->addLayout(pills, pillRow, 0, 1, 4);
    bramlet::test::saveScreenshot(sheet, "frame_symbols_and_pills");
}

} // namespace
} // namespace bramlet
