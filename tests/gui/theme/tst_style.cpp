/*
 * Builds Style objects at chosen GUI scale indices and compares their metrics, colours, fonts and
 * corner images with expected values written out here. Static tables list the members together
 * with getters, and both the data-driven tests and the painted theme sheet walk those same tables.
 * A style comes from styleForIndex(), which writes the index to the global configuration before
 * constructing, and a test that needs density settings has to store them before that call. Tests
 * of metrics alone skip the load, while those that look at colours, fonts or images ask for it.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>

#include <memory>

#include "app/core/guiscale.h"
#include "config/globalconfig.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"

using crv::gui::Color;
using crv::gui::Font;
using crv::gui::Style;

namespace {

using ColorGetter = const Color& (*)(const Style&);
using FontGetter = const Font& (*)(const Style&);

// The lambdas capture nothing, so they convert to the plain function pointers the tables store.
// The spelled-out reference return type matters: without it the lambda would return a copy, and
// the tests that compare data pointers or ownership need the member itself. The argument may be
// any expression after the dot, such as peerColors[3].
#define C(member) [](const Style& s) -> const Color& { return s.member; }
#define F(member) [](const Style& s) -> const Font& { return s.member; }

// The name serves twice, as the test row name and as the label painted beside the swatch in
// themeSheet().
struct PaletteEntry {
    const char* name;
    ColorGetter get;
    // Written out as a literal, or derived from a literal, so that the expected value never comes
    // from the style under test.
    QColor value;
};

// Every palette member in record order, with its value.
const QList<PaletteEntry>& paletteTable()
{
    // Built on the first call and shared from then on, so callers can hold the reference for the
    // whole run. The 103 entries must stay in step with Style: paletteRecords() counts owned
    // colours and alpha values over this list, so a colour left out here escapes those checks too.
    static const QList<PaletteEntry> table = {
        {"accent", C(accent), QColor(46, 125, 106, 255)},
        {"accentLight", C(accentLight), QColor(220, 239, 230, 255)},
        {"panelBackground", C(panelBackground), QColor(242, 242, 242, 255)},
        {"organizationButton", C(organizationButton), QColor(45, 180, 103, 255)},
        {"mainMenuButton", C(mainMenuButton), QColor(46, 125, 106, 255)},
        {"inputBorder", C(inputBorder), QColor(222, 229, 236, 255)},
        {"warningRed", C(warningRed), QColor(243, 79, 73, 255)},
        {"inputFocus", C(inputFocus), QColor(46, 125, 106, 255)},
        {"placeholderText", C(placeholderText), QColor(153, 153, 153, 255)},
        {"text", C(text), QColor(0, 0, 0, 255)},
        {"secondaryText", C(secondaryText), QColor(153, 153, 153, 255)},
        {"hintText", C(hintText), QColor(130, 130, 130, 255)},
        {"gray119", C(gray119), QColor(119, 119, 119, 255)},
        {"mediaInfoText", C(mediaInfoText), QColor(104, 104, 104, 255)},
        {"controlText", C(controlText), QColor(32, 32, 32, 255)},
        {"errorText", C(errorText), QColor(192, 47, 29, 255)},
        {"green183", C(green183), QColor(0, 183, 0, 255)},
        {"sectionLabel", C(sectionLabel), QColor(153, 153, 153, 255)},
        {"nearBlack", C(nearBlack), QColor(10, 10, 10, 255)},
        {"black", C(black), QColor(0, 0, 0, 255)},
        {"white", C(white), QColor(255, 255, 255, 255)},
        {"audioBackground", C(audioBackground), QColor(247, 247, 247, 255)},
        {"barBackground", C(barBackground), QColor(255, 255, 255, 255)},
        {"listHighlight", C(listHighlight), QColor(232, 237, 242, 255)},
        {"userListHighlight", C(userListHighlight), QColor(232, 237, 242, 255)},
        {"cardBackground", C(cardBackground), QColor(249, 249, 249, 255)},
        {"listActive", C(listActive), QColor(220, 239, 230, 255)},
        {"separator", C(separator), QColor(240, 240, 240, 255)},
        {"splitter", C(splitter), QColor(213, 213, 213, 255)},
        {"callBackground", C(callBackground), QColor(0, 0, 0, 255)},
        {"callNotification", C(callNotification), QColor(52, 52, 52, 255)},
        {"callPanel", C(callPanel), QColor(41, 41, 41, 255)},
        {"callControl", C(callControl), QColor(0, 0, 0, 255)},
        {"online", C(online), QColor(0, 183, 0, 255)},
        {"lightGreen", C(lightGreen), QColor(67, 255, 67, 255)},
        {"tooltipBorder", C(tooltipBorder), QColor(64, 64, 64, 255)},
        {"tooltipBackground", C(tooltipBackground), QColor(48, 54, 62, 200)},
        {"controlAccent", C(controlAccent), QColor(46, 125, 106, 255)},
        {"dialogBackground", C(dialogBackground), QColor(242, 242, 242, 255)},
        {"white2", C(white2), QColor(255, 255, 255, 255)},
        {"segmentedButton", C(segmentedButton), QColor(119, 133, 144, 255)},
        {"mutedText", C(mutedText), QColor(176, 176, 176, 255)},
        {"controlIcon", C(controlIcon), QColor(170, 187, 204, 255)},
        {"mainMenuIcon", C(mainMenuIcon), QColor(119, 133, 144, 255)},
        {"link", C(link), QColor(46, 125, 106, 255)},
        {"accentBackground", C(accentBackground), QColor(220, 239, 230, 255)},
        {"incomingBubble", C(incomingBubble), QColor(255, 255, 255, 255)},
        {"incomingBubbleEdge", C(incomingBubbleEdge), QColor(203, 212, 220, 255)},
        {"outgoingBubble", C(outgoingBubble), QColor(239, 253, 222, 255)},
        {"outgoingBubbleEdge", C(outgoingBubbleEdge), QColor(195, 217, 200, 255)},
        {"readMark", C(readMark), QColor(108, 194, 100, 255)},
        {"serviceBubble", C(serviceBubble), QColor(0, 0, 0, 48)},
        {"green157", C(green157), QColor(53, 157, 53, 255)},
        {"blue221", C(blue221), QColor(34, 153, 221, 255)},
        {"gray160", C(gray160), QColor(160, 160, 160, 255)},
        {"documentInfo", C(documentInfo), QColor(160, 160, 160, 255)},
        {"highlightBubble", C(highlightBubble), QColor(53, 140, 212, 255)},
        {"textSelection", C(textSelection), QColor(53, 140, 212, 64)},
        {"dimBox", C(dimBox), QColor(0, 0, 0, 32)},
        {"accentBox", C(accentBox), QColor(46, 125, 106, 255)},
        {"teal1", C(teal1), QColor(39, 155, 192, 255)},
        {"purple", C(purple), QColor(145, 106, 165, 255)},
        {"teal2", C(teal2), QColor(39, 155, 192, 255)},
        {"coral", C(coral), QColor(228, 99, 78, 255)},
        {"accent2", C(accent2), QColor(46, 125, 106, 255)},
        {"unreadCounter", C(unreadCounter), QColor(45, 180, 103, 255)},
        {"alert", C(alert), QColor(239, 65, 65, 255)},
        {"sky1", C(sky1), QColor(111, 187, 223, 255)},
        {"sky2", C(sky2), QColor(111, 187, 223, 255)},
        {"red", C(red), QColor(255, 64, 64, 255)},
        {"green187", C(green187), QColor(68, 187, 68, 255)},
        {"windowButtonInactive", C(windowButtonInactive), QColor(171, 203, 195, 255)},
        {"windowButton", C(windowButton), QColor(171, 203, 195, 255)},
        {"windowButtonHover", C(windowButtonHover), QColor(46, 125, 106, 255)},
        {"border", C(border), QColor(222, 227, 232, 255)},
        {"overlay", C(overlay), QColor(0, 27, 43, 128)},
        {"unknownAvatar", C(unknownAvatar), QColor(172, 172, 172, 255)},
        {"serviceAvatar", C(serviceAvatar), QColor(95, 195, 255, 255)},
        {"toolGrid", C(toolGrid), QColor(153, 153, 153, 255)},
        {"buttonGrid", C(buttonGrid), QColor(153, 153, 153, 255)},
        {"rating", C(rating), QColor(250, 175, 59, 255)},
        {"orange", C(orange), QColor(255, 111, 0, 255)},
        {"amber", C(amber), QColor(255, 180, 3, 255)},
        {"unreadCounter2", C(unreadCounter2), QColor(45, 180, 103, 255)},
        {"green194", C(green194), QColor(108, 194, 100, 255)},
        {"messageLink", C(messageLink), QColor(34, 153, 221, 255)},
        {"white3", C(white3), QColor(255, 255, 255, 255)},
        {"peerColors[0]", C(peerColors[0]), QColor(104, 132, 188, 255)},
        {"peerColors[1]", C(peerColors[1]), QColor(255, 86, 138, 255)},
        {"peerColors[2]", C(peerColors[2]), QColor(150, 107, 178, 255)},
        {"peerColors[3]", C(peerColors[3]), QColor(83, 147, 217, 255)},
        {"peerColors[4]", C(peerColors[4]), QColor(249, 181, 43, 255)},
        {"peerColors[5]", C(peerColors[5]), QColor(255, 110, 110, 255)},
        {"peerColors[6]", C(peerColors[6]), QColor(65, 175, 161, 255)},
        {"peerColors[7]", C(peerColors[7]), QColor(104, 181, 108, 255)},
        {"peerColorsDark[0]", C(peerColorsDark[0]), QColor(104, 132, 188, 255).darker(120)},
        {"peerColorsDark[1]", C(peerColorsDark[1]), QColor(255, 86, 138, 255).darker(120)},
        {"peerColorsDark[2]", C(peerColorsDark[2]), QColor(150, 107, 178, 255).darker(120)},
        {"peerColorsDark[3]", C(peerColorsDark[3]), QColor(83, 147, 217, 255).darker(120)},
        {"peerColorsDark[4]", C(peerColorsDark[4]), QColor(249, 181, 43, 255).darker(120)},
        {"peerColorsDark[5]", C(peerColorsDark[5]), QColor(255, 110, 110, 255).darker(120)},
        {"peerColorsDark[6]", C(peerColorsDark[6]), QColor(65, 175, 161, 255).darker(120)},
        {"peerColorsDark[7]", C(peerColorsDark[7]), QColor(104, 181, 108, 255).darker(120)},

    };
    return table;
}

// Negative, so it cannot collide with the family indices 0 and 1 used in the table. The index of
// the fixed-pitch family is not written down here because its name is asked from the system at run
// time; fonts() treats these rows separately.
constexpr int kMono = -1;

struct FontEntry {
    const char* name;
    FontGetter get;
    // Size before scaling. The expected pixel size is looked up from it in pixelSizeAt125().
    int base;
    // Zero or Font::Bold. Semibold is not a flag here but a family of its own.
    int flags;
    // Index into crv::gui::fontFamilies(), 0 for the regular family and 1 for the semibold one, or
    // kMono.
    int family;
};

const QList<FontEntry>& fontTable()
{
    // Several entries repeat the same size, flags and family under different member names, because
    // each row checks one member of Style and not one distinct font.
    static const QList<FontEntry> table = {
        {"fontRegular13", F(fontRegular13), 13, 0, 0},
        {"fontRegular14", F(fontRegular14), 14, 0, 0},
        {"fontRegular11", F(fontRegular11), 11, 0, 0},
        {"fontRegular15", F(fontRegular15), 15, 0, 0},
        {"fontRegular17", F(fontRegular17), 17, 0, 0},
        {"fontRegular20", F(fontRegular20), 20, 0, 0},
        {"fontSemibold13", F(fontSemibold13), 13, 0, 1},
        {"fontRegular10", F(fontRegular10), 10, 0, 0},
        {"fontSemibold13B", F(fontSemibold13B), 13, 0, 1},
        {"fontRegular14B", F(fontRegular14B), 14, 0, 0},
        {"fontSemibold13C", F(fontSemibold13C), 13, 0, 1},
        {"fontRegular14C", F(fontRegular14C), 14, 0, 0},
        {"fontSemibold14", F(fontSemibold14), 14, 0, 1},
        {"fontSemibold13D", F(fontSemibold13D), 13, 0, 1},
        {"fontRegular13B", F(fontRegular13B), 13, 0, 0},
        {"fontRegular12", F(fontRegular12), 12, 0, 0},
        {"fontBold16", F(fontBold16), 16, Font::Bold, 0},
        {"fontBold14", F(fontBold14), 14, Font::Bold, 0},
        {"fontSemibold35", F(fontSemibold35), 35, 0, 1},
        {"fontRegular16", F(fontRegular16), 16, 0, 0},
        {"fontRegular13C", F(fontRegular13C), 13, 0, 0},
        {"fontSemibold13E", F(fontSemibold13E), 13, 0, 1},
        {"fontRegular11B", F(fontRegular11B), 11, 0, 0},
        {"fontRegular13D", F(fontRegular13D), 13, 0, 0},
        {"fontRegular14D", F(fontRegular14D), 14, 0, 0},
        {"fontSemibold13F", F(fontSemibold13F), 13, 0, 1},
        {"fontSemibold18", F(fontSemibold18), 18, 0, 1},
        {"fontRegular15B", F(fontRegular15B), 15, 0, 0},
        {"fontSemibold13G", F(fontSemibold13G), 13, 0, 1},
        {"fontMono10", F(fontMono10), 10, 0, kMono},
        {"fontRegular14E", F(fontRegular14E), 14, 0, 0},
        {"fontRegular14F", F(fontRegular14F), 14, 0, 0},
        {"fontRegular22", F(fontRegular22), 22, 0, 0},
        {"fontSemibold13H", F(fontSemibold13H), 13, 0, 1},
        {"fontSemibold14B", F(fontSemibold14B), 14, 0, 1},
        {"fontRegular13E", F(fontRegular13E), 13, 0, 0},
        {"fontRegular14G", F(fontRegular14G), 14, 0, 0},
        {"fontRegular15C", F(fontRegular15C), 15, 0, 0},
        {"fontSemibold24", F(fontSemibold24), 24, 0, 1},
        {"fontSemibold28", F(fontSemibold28), 28, 0, 1},
        {"fontRegular9", F(fontRegular9), 9, 0, 0},
        {"fontRegular10B", F(fontRegular10B), 10, 0, 0},
        {"fontSemibold13I", F(fontSemibold13I), 13, 0, 1},
        {"fontRegular13F", F(fontRegular13F), 13, 0, 0},
        {"fontBold10", F(fontBold10), 10, Font::Bold, 0},
    };
    return table;
}

// Pixel sizes of the font bases at scale 1.25.
int pixelSizeAt125(int base)
{
    // Literal results keep the expectation independent of the scaling code. They equal base times
    // 1.25 rounded to the nearest whole number with halves going up: 13 gives 16.25 and so 16, 14
    // gives 17.5 and so 18, 35 gives 43.75 and so 44.
    static const QMap<int, int> sizes = {{9, 11},  {10, 13}, {11, 14}, {12, 15}, {13, 16},
                                         {14, 18}, {15, 19}, {16, 20}, {17, 21}, {18, 23},
                                         {20, 25}, {22, 28}, {24, 30}, {28, 35}, {35, 44}};
    // An unlisted base yields -1, so a new base size in fontTable() needs its entry in the map as
    // well.
    return sizes.value(base, -1);
}

struct CornerEntry {
    const char* name;
    // A pointer to member and not to an object, since the table outlives the styles it is used
    // with. It is applied to a concrete style as (*s).*(c.set).
    const crv::gui::CornerImages Style::*set;
    ColorGetter fill;
    ColorGetter edge;  // null: no edge
    // Corner radius before scaling: 9 becomes 11 pixels at 125 % and 18 at 200 %.
    int radiusBase;
};

const QList<CornerEntry>& cornerTable()
{
    // themeSheet() draws the boxes from left to right in this order, and its final ground check
    // looks at the first of them.
    static const QList<CornerEntry> table = {
        {"outgoingBubbleCorners", &Style::outgoingBubbleCorners, C(outgoingBubble),
         C(outgoingBubbleEdge), 9},
        {"incomingBubbleCorners", &Style::incomingBubbleCorners, C(incomingBubble),
         C(incomingBubbleEdge), 9},
        {"highlightBubbleCorners", &Style::highlightBubbleCorners, C(highlightBubble), nullptr, 9},
        {"serviceBubbleCorners", &Style::serviceBubbleCorners, C(serviceBubble), nullptr, 11},
        {"dimBoxCorners", &Style::dimBoxCorners, C(dimBox), nullptr, 4},
        {"accentBoxCorners", &Style::accentBoxCorners, C(accentBox), nullptr, 4},
        {"whiteCorners", &Style::whiteCorners, C(white), nullptr, 9},
        {"smallWhiteCorners", &Style::smallWhiteCorners, C(white), nullptr, 4},
    };
    return table;
}

QString artifactsDir()
{
    // The environment variable wins whenever it is set, and the built-in default applies only when
    // it is not. That default has to be a string literal macro from the build, as QStringLiteral
    // works at compile time.
    const QString dir = qEnvironmentVariable("BRIVOLA_TEST_ARTIFACTS",
                                             QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT));
    // Creates missing parents as well and accepts a directory that already exists. The result is
    // not looked at here; a directory that could not be made shows up when themeSheet() checks its
    // save.
    QDir().mkpath(dir);
    return dir;
}

// A style of the GUI scale index, built as the start-up builds it.
std::unique_ptr<Style> styleForIndex(int index, bool load)
{
    // Has to come before the construction: Style receives only the factor, so whatever else it
    // depends on must already be in the global configuration. The setting stays in force after the
    // return, until the next call or cleanup().
    crv::config::setGuiScaleIndex(quint8(index));
    auto s = std::make_unique<Style>(float(crv::guiScaleFactor(quint8(index))));
    if (load)
        s->load();
    // Without the load the style holds metrics only, with its colours, fonts and images still
    // null, as metrics() verifies. Loading needs a running QGuiApplication because it sets up
    // fonts.
    return s;
}

// Reads a metric group as a flat run of ints, which spares listing its fields one by one. T must
// therefore hold plain four-byte values, with no pointers and no padding. The assertion covers
// just the size. A floating value such as the splitter ratio ends up in the list as its bit
// pattern, which still works for comparing two styles but not as a readable number.
template <typename T>
void appendInts(QList<int>& out, const T& group)
{
    static_assert(sizeof(T) % sizeof(int) == 0);
    const int* p = reinterpret_cast<const int*>(&group);
    for (size_t i = 0; i < sizeof(T) / sizeof(int); ++i)
        out.append(p[i]);
}

// Every metric of the record, dialog records included.
QList<int> allMetrics(const Style& s)
{
    // Two lists are compared position by position, so the order only has to be the same for both
    // styles. A group added to Style must be appended here too, otherwise the copy test and the
    // out-of-range test would not notice it. The scale is not part of the list, and those tests
    // check it on their own.
    QList<int> out;
    appendInts(out, s.mainWindow);
    appendInts(out, s.homeMenu);
    appendInts(out, s.common);
    // These are separate ints and not a group, so they are named one by one instead of being read
    // as a block.
    for (int v : {s.px1, s.px2, s.px3, s.px4, s.px5, s.px6, s.px7, s.px8, s.px9, s.px10, s.px12,
                  s.px16, s.px24, s.px30, s.px48, s.px50, s.px64})
        out.append(v);
    appendInts(out, s.shadow);
    appendInts(out, s.mainScreenPages);
    appendInts(out, s.titleBar);
    appendInts(out, s.organizationList);
    appendInts(out, s.businessCardList);
    appendInts(out, s.userList);
    appendInts(out, s.documentRow);
    appendInts(out, s.documentMessage);
    appendInts(out, s.scheduledCallList);
    appendInts(out, s.meetingList);
    appendInts(out, s.upcomingMeetingList);
    appendInts(out, s.listedChannelList);
    appendInts(out, s.commandList);
    appendInts(out, s.sessionList);
    appendInts(out, s.historyItems);
    appendInts(out, s.messageInput);
    appendInts(out, s.notificationPopup);
    appendInts(out, s.contextMenu);
    appendInts(out, s.emojiSizes);
    appendInts(out, s.giphyBrowser);
    appendInts(out, s.attachmentsMenu);
    appendInts(out, s.mediaOverview);
    appendInts(out, s.mediaFilterMenu);
    appendInts(out, s.callScreen);
    appendInts(out, s.profileSections);
    appendInts(out, s.businessProfile);
    appendInts(out, s.searchableList);
    appendInts(out, s.listSpacing);
    appendInts(out, s.popup);
    appendInts(out, s.popupList);
    appendInts(out, s.tags);
    appendInts(out, s.historyMessageSpacing);
    // Goes through pointers so that the records are read in place and not copied into the
    // initializer list.
    for (const crv::gui::DialogMetrics* d : {&s.dialog,
                                             &s.smallDialog,
                                             &s.messageBox,
                                             &s.registerDialog,
                                             &s.callDialog,
                                             &s.photoUploadDialog,
                                             &s.wideUploadDialog,
                                             &s.contactInfoDialog,
                                             &s.contactsDialog,
                                             &s.spareDialog1,
                                             &s.spareDialog2,
                                             &s.editTitleDialog,
                                             &s.inviteLinkDialog,
                                             &s.listDialog,
                                             &s.editUserDialog,
                                             &s.genderDialog,
                                             &s.birthdayDialog,
                                             &s.changelogDialog,
                                             &s.connectionStateDialog,
                                             &s.countryCodeDialog,
                                             &s.aboutDialog,
                                             &s.twoStepDialog,
                                             &s.longMessageDialog,
                                             &s.readStatusDialog,
                                             &s.conferenceParticipantsDialog,
                                             &s.meetingParticipantsDialog,
                                             &s.callInvitationDialog,
                                             &s.screenSharingDialog})
        appendInts(out, *d);
    appendInts(out, s.screenSharing);
    return out;
}

// Names the fields explicitly, unlike appendInts(), so the expected lists in metrics_data() do not
// depend on the order in which DialogMetrics declares its members.
QList<int> dialogValues(const crv::gui::DialogMetrics& d)
{
    return {d.width, d.height, d.smallSpacing, d.marginX, d.marginY, d.largeSpacing};
}

}  // namespace

// Lets addColumn() and QFETCH carry the function pointers as test data. The macro specializes a
// global template, so it must stand outside the unnamed namespace and ahead of the first use in
// the class below.
Q_DECLARE_METATYPE(ColorGetter)
Q_DECLARE_METATYPE(FontGetter)

class TestStyle : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, also when a check has
    // returned early. Without it the density settings of one emojiSizes row would still apply to
    // the rows and tests that follow.
    void cleanup() { crv::config::resetConfiguration(); }

    void metrics_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("scale");
        // px1, px5, homeMenu width and height, organizationList avatar,
        // shadow size and edge, popup shadow, documentMessage height.
        QTest::addColumn<QList<int>>("values");
        // In the order of dialogValues(). A height of 0 stays 0 at every scale, while a margin of
        // 30 gives 37.5 at 125 % and is expected as 38.
        QTest::addColumn<QList<int>>("messageBox");
        QTest::newRow("100 %") << 1 << 1.0f << QList<int>{1, 5, 375, 305, 38, 8, 2, 4, 96}
                               << QList<int>{300, 0, 5, 30, 30, 12};
        // Sizes made of several parts follow from the rounded parts and not from the rounded
        // total. The menu width 375 times 1.25 is 468.75, yet 468 is expected: the item width 125
        // becomes 156, and three of those make 468. At 150 % an item is 188 wide, which gives 564
        // where the plain product would be 562.5.
        QTest::newRow("125 %") << 2 << 1.25f << QList<int>{1, 6, 468, 381, 47, 10, 2, 4, 121}
                               << QList<int>{375, 0, 6, 38, 38, 15};
        QTest::newRow("150 %") << 3 << 1.5f << QList<int>{2, 8, 564, 459, 57, 12, 3, 6, 144}
                               << QList<int>{450, 0, 8, 45, 45, 18};
        QTest::newRow("200 %") << 4 << 2.0f << QList<int>{2, 10, 750, 610, 76, 16, 4, 8, 192}
                               << QList<int>{600, 0, 10, 60, 60, 24};
    }
    void metrics()
    {
        QFETCH(int, index);
        QFETCH(float, scale);
        QFETCH(QList<int>, values);
        QFETCH(QList<int>, messageBox);
        // Deliberately not loaded, since the null checks at the end depend on that.
        const auto s = styleForIndex(index, false);
        QCOMPARE(s->scale, scale);
        const QList<int> actual = {s->px1,
                                   s->px5,
                                   s->homeMenu.width,
                                   s->homeMenu.height,
                                   s->organizationList.avatarSize,
                                   s->shadow.size,
                                   s->shadow.edge,
                                   s->popup.shadowSize,
                                   s->documentMessage.height};
        QCOMPARE(actual, values);
        // The same 20 for all four rows: this margin does not grow with the scale, unlike the
        // shadow size and edge above.
        QCOMPARE(s->shadow.margin, 20);
        QCOMPARE(s->popupList.shadowSize, s->popup.shadowSize);
        // Pins the single item, while the values column pins the whole menu width built from it.
        QCOMPARE(s->homeMenu.itemWidth, crv::gui::scaled(125, scale));
        QCOMPARE(dialogValues(s->messageBox), messageBox);
        // A record constructed on its own with the message box arguments must give the same six
        // numbers. Only four sizes are passed in, so the small and large spacing, 5 and 12 at 100
        // %, have to come from the constructor itself.
        QCOMPARE(dialogValues(crv::gui::DialogMetrics(scale, 300, 0, 30, 30)), messageBox);
        QCOMPARE(s->readStatusDialog.marginX, crv::gui::scaled(15, scale));
        QCOMPARE(s->mainScreenPages.splitterRatio, 0.5f);
        // The next three checks tie groups to each other: whatever the scale, these fields must
        // equal the shared metric they stand for.
        QCOMPARE(s->giphyBrowser.spacing, s->px3);
        QCOMPARE(s->historyMessageSpacing.tiny, s->px2);
        QCOMPARE(s->documentMessage.row.height, s->documentRow.height);
        // The digits in these names are not base sizes. value10 is expected from a base of 9,
        // value20 from 11, value33 from 38, and value16 of the call screen from 50.
        QCOMPARE(s->historyItems.value10, crv::gui::scaled(9, scale));
        QCOMPARE(s->historyItems.value20, crv::gui::scaled(11, scale));
        QCOMPARE(s->historyItems.value33, crv::gui::scaled(38, scale));
        QCOMPARE(s->callScreen.value16, crv::gui::scaled(50, scale));
        // Nothing but metrics before the load.
        QVERIFY(s->accent.isNull());
        QVERIFY(s->fontRegular13.isNull());
        QVERIFY(s->defaultTextStyle.font.isNull());
        QVERIFY(s->defaultTextStyle.selectionColor.isNull());
        // image() gives a usable pointer even before the load; it is the image behind it that is
        // null.
        QVERIFY(s->whiteCorners.image(0)->isNull());
        for (const crv::gui::RVPixmap* pixmap : s->pixmaps)
            QCOMPARE(pixmap, nullptr);
    }

    void indexOutsideRangeKeepsBase_data()
    {
        QTest::addColumn<int>("index");
        // The direct neighbours of the valid indices 1 to 4, one on each side.
        QTest::newRow("0") << 0;
        QTest::newRow("5") << 5;
    }
    void indexOutsideRangeKeepsBase()
    {
        QFETCH(int, index);
        // The temporary style lives until the end of this statement, and allMetrics() has copied
        // the numbers by then. Creating the next style afterwards replaces the configured index
        // without touching this list.
        const QList<int> base = allMetrics(*styleForIndex(1, false));
        const auto s = styleForIndex(index, false);
        QCOMPARE(s->scale, 1.0f);
        QCOMPARE(allMetrics(*s), base);
        // Equality with the base list alone would not say what the base is. These two literals fix
        // it as the 100 % layout, matching the first row of metrics_data() and the first of
        // emojiSizes_data().
        QCOMPARE(s->shadow.size, 8);
        QCOMPARE(s->emojiSizes.normal.pixel, 22);
        // A scaled style differs, so the comparison can fail.
        QVERIFY(allMetrics(*styleForIndex(2, false)) != base);
    }

    void assignmentCopiesEverything()
    {
        // Source and target differ as much as possible, loaded at 200 % against unloaded at 100 %,
        // so a member skipped by the assignment keeps a visibly different value.
        auto source = styleForIndex(4, true);
        Style target(1.0f);
        target = *source;
        QCOMPARE(target.scale, 2.0f);
        QCOMPARE(allMetrics(target), allMetrics(*source));
        // An unowned colour is shared, so the copy must point at the very same record.
        QCOMPARE(target.accent.data(), source->accent.data());
        // An owned colour needs a record of its own in the copy, with equal contents at a
        // different address. If the two shared one, the copy would be left with a dangling pointer
        // once the source is destroyed, and that is what the last checks exercise.
        QVERIFY(target.peerColorsDark[3].isOwned());
        QVERIFY(target.peerColorsDark[3].data() != source->peerColorsDark[3].data());
        QCOMPARE(target.peerColorsDark[3]->color, source->peerColorsDark[3]->color);
        QCOMPARE(target.fontSemibold35.data(), source->fontSemibold35.data());
        QCOMPARE(target.defaultTextStyle.font.data(), source->defaultTextStyle.font.data());
        QCOMPARE(target.defaultTextStyle.selectionColor.data(),
                 source->defaultTextStyle.selectionColor.data());
        // The first check compares addresses and the second pixels: each style holds its own image
        // objects, but they must look the same.
        QVERIFY(target.whiteCorners.image(0) != source->whiteCorners.image(0));
        QCOMPARE(*target.whiteCorners.image(0), *source->whiteCorners.image(0));
        // The source may go; the copy keeps its own owned colours and images.
        source.reset();
        // The expected colour starts from the literal value of peerColors[3], because the source
        // style no longer exists at this point.
        QCOMPARE(target.peerColorsDark[3]->color.rgba(), QColor(83, 147, 217).darker(120).rgba());
        // Radius 9 at scale 2 makes 18, and the white set has no edge that would add to the
        // height.
        QCOMPARE(target.whiteCorners.image(0)->size(), QSize(18, 18));
    }

    void palette_data()
    {
        QTest::addColumn<ColorGetter>("get");
        QTest::addColumn<QColor>("value");
        for (const PaletteEntry& e : paletteTable())
            QTest::newRow(e.name) << e.get << e.value;
    }
    void palette()
    {
        QFETCH(ColorGetter, get);
        QFETCH(QColor, value);
        const auto s = styleForIndex(1, true);
        const Color& c = get(*s);
        QVERIFY(!c.isNull());
        // rgba() compares eight bits per channel and includes alpha. Comparing QColor objects
        // would also take in their colour spec and finer internal precision, which could differ
        // after darker().
        QCOMPARE(c->color.rgba(), value.rgba());
        // A Color carries a ready brush next to the plain colour, and the two must agree.
        QCOMPARE(c->brush.color().rgba(), value.rgba());
    }

    void paletteRecords()
    {
        const auto s = styleForIndex(1, true);
        // palette() checks values only. Here the members in the accent colour must also share a
        // single record, so the comparison is by pointer.
        const crv::gui::ColorData* accent = s->accent.data();
        for (const Color* c : {&s->mainMenuButton, &s->inputFocus, &s->controlAccent, &s->accentBox,
                               &s->link, &s->accent2, &s->windowButtonHover})
            QCOMPARE(c->data(), accent);
        QCOMPARE(s->tooltipBackground->color.alpha(), 200);
        QCOMPARE(s->serviceBubble->color.alpha(), 48);
        // Collects names instead of counting, so a failure tells which member has gained or lost
        // the half-transparent alpha.
        QStringList alpha128;
        for (const PaletteEntry& e : paletteTable()) {
            if (e.get(*s)->color.alpha() == 128)
                alpha128 << QString::fromLatin1(e.name);
        }
        QCOMPARE(alpha128, QStringList{QStringLiteral("overlay")});
        // The light peer colours refer to shared records, whereas each dark one is computed from
        // its light partner and therefore owns its record.
        for (int i = 0; i < 8; ++i) {
            QVERIFY(!s->peerColors[i].isOwned());
            QVERIFY(s->peerColorsDark[i].isOwned());
            QCOMPARE(s->peerColorsDark[i]->color.rgba(),
                     s->peerColors[i]->color.darker(120).rgba());
        }
        int owned = 0;
        for (const PaletteEntry& e : paletteTable())
            owned += e.get(*s).isOwned() ? 1 : 0;
        // The loop above has shown that the eight dark peer colours are owned, so a total of eight
        // means that no other listed colour is.
        QCOMPARE(owned, 8);
    }

    void fonts_data()
    {
        QTest::addColumn<FontGetter>("get");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("family");
        for (const FontEntry& e : fontTable())
            QTest::newRow(e.name) << e.get << e.base << e.flags << e.family;
    }
    void fonts()
    {
        QFETCH(FontGetter, get);
        QFETCH(int, base);
        QFETCH(int, flags);
        QFETCH(int, family);
        // Scale 1.25 makes every size differ from its base, so a font that was never scaled cannot
        // pass. At 100 % the two would be equal.
        const auto s = styleForIndex(2, true);
        const Font& f = get(*s);
        QVERIFY(!f.isNull());
        QCOMPARE(f.size(), pixelSizeAt125(base));
        QCOMPARE(f->font.pixelSize(), pixelSizeAt125(base));
        QCOMPARE(f.flags(), flags);
        // The fixed-pitch font comes from the system, so it is checked by name against the font
        // database. The return is needed because the checks further down expect the bundled Open
        // Sans faces.
        if (family == kMono) {
            const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
            QCOMPARE(crv::gui::fontFamilies().value(f.family()), fixed);
            QCOMPARE(f->font.family(), fixed);
            return;
        }
        QCOMPARE(f.family(), family);
        QCOMPARE(f->font.family(), crv::gui::fontFamilies().at(family));
        // QFont merely repeats the family that was asked for. QRawFont resolves to the face
        // actually in use, so a silent substitution by another font is caught here.
        const QString styleName = QRawFont::fromFont(f->font).styleName();
        // Semibold is a separate family that is requested without any weight flag, while bold is
        // the regular family with the Bold flag set.
        if (family == 1)
            QCOMPARE(styleName, QStringLiteral("Semibold"));
        else
            QCOMPARE(styleName,
                     flags & Font::Bold ? QStringLiteral("Bold") : QStringLiteral("Regular"));
        // Only the start is compared, so a face that reports a longer name, such as one with the
        // weight appended, passes too.
        QCOMPARE(QRawFont::fromFont(f->font).familyName().startsWith(QLatin1String("Open Sans")),
                 true);
    }

    void fontFilesAreCompiledIn_data()
    {
        QTest::addColumn<QString>("path");
        // The leading colon addresses the Qt resource system, so the files are read from the
        // program itself and not from disk.
        QTest::newRow("regular") << ":/fonts/OpenSans-Regular.ttf";
        QTest::newRow("semibold") << ":/fonts/OpenSans-Semibold.ttf";
        QTest::newRow("bold") << ":/fonts/OpenSans-Bold.ttf";
    }
    void fontFilesAreCompiledIn()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A lower bound only, enough to tell a real font file from an empty or cut-off resource.
        QVERIFY(file.size() > 100000);
        // Builds the font straight from the bytes, without the font database or a Style. If this
        // fails, the resource is at fault and not the way the style loads it. The size of 13
        // pixels has no influence on the checks.
        const QRawFont raw(file.readAll(), 13);
        QVERIFY(raw.isValid());
        QVERIFY(raw.familyName().startsWith(QLatin1String("Open Sans")));
    }

    void textStyles()
    {
        const auto s = styleForIndex(2, true);
        for (const crv::gui::TextStyle* t : {&s->defaultTextStyle, &s->whiteTextStyle}) {
            // A Font made here from the same size, flags and family must lead to the very data the
            // style holds, so the pointer comparison proves sharing as well as equal values. The
            // size is 16 because that is what base 13 becomes at 125 %.
            QCOMPARE(t->font.data(), Font(16, 0, 0).data());
            QCOMPARE(t->linkFont.data(), Font(16, Font::Underline, 0).data());
            QCOMPARE(t->lineHeight, 0.0f);
        }
        const crv::gui::TextStyle& d = s->defaultTextStyle;
        const QList<QRgb> defaults = {d.linkColor->color.rgba(), d.linkPressedColor->color.rgba(),
                                      d.monoColor->color.rgba(), d.selectionColor->color.rgba(),
                                      d.extraColor->color.rgba()};
        // QRgb is written as alpha, red, green, blue. 0xFF2E7D6A is the opaque accent (46, 125,
        // 106), and 0x40358CD4 is the text selection (53, 140, 212) with alpha 64.
        QCOMPARE(defaults,
                 (QList<QRgb>{0xFF2E7D6A, 0xFF686868, 0xFF828282, 0x40358CD4, 0xFF828282}));
        const crv::gui::TextStyle& w = s->whiteTextStyle;
        const QList<QRgb> whites = {w.linkColor->color.rgba(), w.linkPressedColor->color.rgba(),
                                    w.monoColor->color.rgba(), w.selectionColor->color.rgba(),
                                    w.extraColor->color.rgba()};
        // Link, pressed link and mono text are all white in this style, while the selection and
        // extra colours take the accent.
        QCOMPARE(whites, (QList<QRgb>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF2E7D6A, 0xFF2E7D6A}));
        // The selection colour is the shared palette record and not just an equal value.
        QCOMPARE(d.selectionColor.data(), s->textSelection.data());
    }

    void corners_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("100 %") << 1;
        QTest::newRow("125 %") << 2;
        QTest::newRow("150 %") << 3;
        QTest::newRow("200 %") << 4;
    }
    void corners()
    {
        QFETCH(int, index);
        const auto s = styleForIndex(index, true);
        // Height of the edge band. The cast truncates, so the four scales give 2, 2, 3 and 4
        // pixels; at 125 % the product is 2.5 and rounding to nearest would wrongly expect 3.
        const int e = int(2.0f * s->scale);
        for (const CornerEntry& c : cornerTable()) {
            // The parentheses around *s are needed, as std::unique_ptr offers no ->* operator.
            const crv::gui::CornerImages& set = (*s).*(c.set);
            const int r = crv::gui::scaled(c.radiusBase, s->scale);
            // Only the two lower images include the edge band, and only in sets that have one. For
            // a bubble at 125 % the radius is 11, so the upper images are 11 by 11 and the lower
            // ones 11 by 13.
            const int bottom = c.edge ? r + e : r;
            // Images 0 and 1 are the upper left and right corners, 2 and 3 the lower ones.
            // QVERIFY2 prints the set name, because the loop covers all sets within one test row.
            QVERIFY2(set.image(0)->size() == QSize(r, r), c.name);
            QVERIFY2(set.image(1)->size() == QSize(r, r), c.name);
            QVERIFY2(set.image(2)->size() == QSize(r, bottom), c.name);
            QVERIFY2(set.image(3)->size() == QSize(r, bottom), c.name);
            const QColor fill = c.fill(*s)->color;
            // The pixel nearest the middle of the box lies well inside the curve, so it must be
            // pure fill without smoothing. The translucent fills in the table are black, which
            // means that reading them back loses nothing even from premultiplied storage.
            QVERIFY2(set.image(0)->pixelColor(r - 1, r - 1).rgba() == fill.rgba(), c.name);
            QVERIFY2(set.image(3)->pixelColor(0, 0).rgba() == fill.rgba(), c.name);
            // The outermost pixel has to stay fully transparent, otherwise the background would
            // not show around the rounded box.
            QVERIFY2(set.image(0)->pixelColor(0, 0).alpha() == 0, c.name);
            QVERIFY2(set.image(3)->pixelColor(r - 1, bottom - 1).alpha() == 0, c.name);
            if (c.edge) {
                const QColor edge = c.edge(*s)->color;
                // The first row under the fill, next to the middle of the box.
                QVERIFY2(set.image(2)->pixelColor(r - 1, r).rgba() == edge.rgba(), c.name);
                // The matching place in the lower right image, where the column next to the middle
                // is 0 and not r - 1.
                QVERIFY2(set.image(3)->pixelColor(0, r).rgba() == edge.rgba(), c.name);
            }
        }
    }

    void peerColors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("positive");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("index");
        QTest::addColumn<QRgb>("rgb");
        const QString byId;  // a null text: hash the id
        QTest::newRow("id 0") << byId << qint64(0) << true << 0 << 5 << QRgb(0xFFFF6E6E);
        QTest::newRow("id 1") << byId << qint64(1) << true << 0 << 3 << QRgb(0xFF5393D9);
        // Must land on the same colour as the row with id -1 below: a false flag negates the id
        // before the colour is chosen.
        QTest::newRow("id 1 negated") << byId << qint64(1) << false << 0 << 2 << QRgb(0xFF966BB2);
        QTest::newRow("id -1 as is") << byId << qint64(-1) << true << 0 << 2 << QRgb(0xFF966BB2);
        // A zero rgb means that no literal is given, and the test works out the darkened colour
        // from the light one.
        QTest::newRow("id 0 dark") << byId << qint64(0) << true << 1 << 5 << QRgb(0);
        // Only set 1 selects the dark colours. Other numbers, with 7 as the example, fall back to
        // the light ones.
        QTest::newRow("id 1 set 7") << byId << qint64(1) << true << 7 << 3 << QRgb(0xFF5393D9);
        QTest::newRow("abc") << QStringLiteral("abc") << qint64(0) << true << 0 << 2
                             << QRgb(0xFF966BB2);
        QTest::newRow("empty") << QStringLiteral("") << qint64(0) << true << 0 << 5
                               << QRgb(0xFFFF6E6E);
        QTest::newRow("e acute") << QStringLiteral("\u00e9") << qint64(0) << true << 0 << 6
                                 << QRgb(0xFF41AFA1);
        // All three code units are 0x0100 or higher, so none fits into one byte. The row pins
        // where such a text ends up.
        QTest::newRow("units from 256") << QStringLiteral("\u65e5\u672c\u0100") << qint64(0) << true
                                        << 0 << 5 << QRgb(0xFFFF6E6E);
        QTest::newRow("abc dark") << QStringLiteral("abc") << qint64(0) << true << 1 << 2
                                  << QRgb(0);
    }
    void peerColors()
    {
        QFETCH(QString, text);
        QFETCH(qint64, id);
        QFETCH(bool, positive);
        QFETCH(int, set);
        QFETCH(int, index);
        QFETCH(QRgb, rgb);
        const auto s = styleForIndex(1, true);
        // isNull() and not isEmpty(), because an empty text is still a text and must go through
        // the text overload. Both overloads return references, so c is bound to the returned
        // object itself.
        const Color& c = text.isNull() ? s->peerColor(id, positive, quint8(set))
                                       : s->peerColor(text, quint8(set));
        const Color& expected = set == 1 ? s->peerColorsDark[index] : s->peerColors[index];
        // Compares addresses: the accessor must hand out the member of this style and not a copy
        // with the same colour.
        QCOMPARE(&c, &expected);
        if (rgb != 0)
            QCOMPARE(c->color.rgba(), rgb);
        else
            QCOMPARE(c->color.rgba(), s->peerColors[index]->color.darker(120).rgba());
    }

    void emojiSizes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("ratio");  // 0: not a high-density display
        // normal, large, small (logical, pixel), picker size, pixel size,
        // cell, then the four margins.
        QTest::addColumn<QList<int>>("values");
        // Without a high-density display the logical and pixel sizes are equal in every row.
        QTest::newRow("index 1") << 1 << 0.0f
                                 << QList<int>{22, 22, 72, 72, 17, 17, 27, 27, 44, 10, 10, 10, 20};
        QTest::newRow("index 2") << 2 << 0.0f
                                 << QList<int>{27, 27, 90, 90, 21, 21, 36, 36, 58, 13, 13, 13, 25};
        QTest::newRow("index 3") << 3 << 0.0f << QList<int>{36, 36, 108, 108, 28, 28, 45,
                                                            45, 73, 15,  15,  15, 30};
        QTest::newRow("index 4") << 4 << 0.0f << QList<int>{45, 45, 144, 144, 36, 36, 56,
                                                            56, 91, 20,  20,  20, 40};
        // Indices 0 and 5 are outside the range and expect exactly the numbers of index 1.
        QTest::newRow("index 0") << 0 << 0.0f
                                 << QList<int>{22, 22, 72, 72, 17, 17, 27, 27, 44, 10, 10, 10, 20};
        QTest::newRow("index 5") << 5 << 0.0f
                                 << QList<int>{22, 22, 72, 72, 17, 17, 27, 27, 44, 10, 10, 10, 20};
        // The pixel sizes are those of the 200 % row, and the logical ones are half of them with
        // the fraction dropped: 45 gives 22 and 36 gives 18.
        QTest::newRow("ratio 2, index 1")
            << 1 << 2.0f << QList<int>{22, 45, 72, 144, 18, 36, 28, 56, 45, 10, 10, 10, 20};
        // With a high-density display the emoji sizes follow the ratio alone and stay as in the
        // index 1 row. Only the margins still follow the GUI scale, 10 and 20 growing to 15 and
        // 30.
        QTest::newRow("ratio 2, index 3")
            << 3 << 2.0f << QList<int>{22, 45, 72, 144, 18, 36, 28, 56, 45, 15, 15, 15, 30};
        // The same pixel sizes divided by three and truncated, so 56 gives 18.
        QTest::newRow("ratio 3, index 1")
            << 1 << 3.0f << QList<int>{15, 45, 48, 144, 12, 36, 18, 56, 29, 10, 10, 10, 20};
        // Between whole ratios: the logical sizes of ratio 2, drawn with the
        // display's own number of device pixels.
        QTest::newRow("ratio 1.25, index 1")
            << 1 << 1.25f << QList<int>{22, 28, 72, 90, 18, 23, 28, 35, 45, 10, 10, 10, 20};
        // The pixel size is the whole logical size times the ratio, with halves going up: 22 times
        // 1.5 is 33, 72 times 1.5 is 108. In the 1.75 row 22 becomes 38.5 and is expected as 39.
        QTest::newRow("ratio 1.5, index 1")
            << 1 << 1.5f << QList<int>{22, 33, 72, 108, 18, 27, 28, 42, 45, 10, 10, 10, 20};
        QTest::newRow("ratio 1.75, index 1")
            << 1 << 1.75f << QList<int>{22, 39, 72, 126, 18, 32, 28, 49, 45, 10, 10, 10, 20};
    }
    void emojiSizes()
    {
        QFETCH(int, index);
        QFETCH(float, ratio);
        QFETCH(QList<int>, values);
        // These settings must be in place before the style is constructed, since the sizes are
        // already final without a load. Rows with ratio 0 leave the configuration at its defaults.
        if (ratio > 0) {
            crv::config::setHiDpi(true);
            crv::config::setDevicePixelRatio(ratio);
            // The whole-number ratio is a setting of its own and is truncated, so 1.25, 1.5 and
            // 1.75 all store 1 here next to the exact value above.
            crv::config::setIntegerDevicePixelRatio(int(ratio));
        }
        const auto s = styleForIndex(index, false);
        const Style::EmojiSizes& e = s->emojiSizes;
        const QList<int> actual = {e.normal.logical,    e.normal.pixel,        e.large.logical,
                                   e.large.pixel,       e.small.logical,       e.small.pixel,
                                   e.picker.size,       e.picker.pixelSize,    e.picker.cellWidth,
                                   e.picker.topMargin,  e.picker.bottomMargin, e.picker.leftMargin,
                                   e.picker.rightMargin};
        QCOMPARE(actual, values);
        // Cells are square, and the grid of 7 by 8 is the same at every scale and ratio.
        QCOMPARE(e.picker.cellHeight, e.picker.cellWidth);
        QCOMPARE(e.picker.columns, 7);
        QCOMPARE(e.picker.rows, 8);
        QCOMPARE(e.sideSpacing, 0);
    }

    void themeSheet_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("100 %") << 1;
        QTest::newRow("125 %") << 2;
        QTest::newRow("150 %") << 3;
        QTest::newRow("200 %") << 4;
    }
    void themeSheet()
    {
        QFETCH(int, index);
        const auto s = styleForIndex(index, true);
        // The layout uses the metrics of the style itself, so the sheet grows with the scale and
        // its size is never hard-coded.
        const int swatch = s->px24;
        const int rowHeight = swatch + s->px8;
        const int columnWidth = s->px64 * 4;
        const QList<PaletteEntry>& palette = paletteTable();
        // Rounds up to full rows of four: 103 entries need 26 rows, the last one partly filled.
        const int paletteRows = int((palette.size() + 3) / 4);
        int fontsHeight = 0;
        // Adds up the same steps by which the font loop later moves y. The two have to change
        // together, or the corner boxes would no longer fit the height reserved for them.
        for (const FontEntry& f : fontTable())
            fontsHeight += f.get(*s)->height + s->px4;
        const int cornersHeight = s->px64 * 2;
        const int margin = s->px16;
        // Four margins in the height: above the palette, between palette and fonts, between fonts
        // and corners, and below the corners.
        const QSize size(margin * 2 + columnWidth * 4,
                         margin * 4 + paletteRows * rowHeight + fontsHeight + cornersHeight);

        QImage sheet(size, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(200, 200, 200));
        QPainter p(&sheet);
        // Points and the colours expected there, noted while painting but compared only after
        // everything is drawn, so a later part that covers an earlier one is noticed.
        QList<QPair<QPoint, QRgb>> samples;
        int y = margin;
        for (int i = 0; i < palette.size(); ++i) {
            const int x = margin + (i % 4) * columnWidth;
            const int top = y + (i / 4) * rowHeight;
            const Color& c = palette.at(i).get(*s);
            // Color converts to more than one paint type and fillRect() has many overloads, so the
            // cast names the one that is meant. The pens below are cast for the same reason.
            p.fillRect(QRect(x, top, swatch, swatch), static_cast<const QBrush&>(c));
            p.setPen(static_cast<const QPen&>(s->text));
            p.setFont(s->fontRegular11->font);
            p.drawText(QRect(x + swatch + s->px6, top, columnWidth - swatch - s->px8, swatch),
                       Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(palette.at(i).name));
            // A translucent swatch mixes with the grey ground and would not read back as its own
            // colour, so only opaque ones are sampled. The centre of the swatch is clear of the
            // label, which starts to its right.
            if (c->color.alpha() == 255)
                samples.append({QPoint(x + swatch / 2, top + swatch / 2), c->color.rgba()});
        }
        y += paletteRows * rowHeight + margin;
        for (const FontEntry& f : fontTable()) {
            const Font& font = f.get(*s);
            p.setFont(font->font);
            p.setPen(static_cast<const QPen&>(s->text));
            // Drawing at a point places the baseline there. Adding the ascent puts the top of the
            // line at y instead.
            p.drawText(QPoint(margin, y + font->ascent),
                       QStringLiteral("%1 %2 px: The quick brown fox 0123456789")
                           .arg(QString::fromLatin1(f.name))
                           .arg(font.size()));
            y += font->height + s->px4;
        }
        y += margin;
        int x = margin;
        for (const CornerEntry& c : cornerTable()) {
            const crv::gui::CornerImages& set = (*s).*(c.set);
            const int r = set.image(0)->width();
            const int bottom = set.image(2)->height();
            // Four radii wide and three high, plus the edge band, which leaves a straight part of
            // two radii between the corners.
            const int w = 4 * r;
            const QBrush& fill = c.fill(*s);
            // The box: corners with the fill between them, and the edge band.
            p.fillRect(QRect(x + r, y, w - 2 * r, r), fill);
            // The three fill bands meet without overlapping each other or the corner images. An
            // overlap would show as a darker patch with the translucent fills, because their alpha
            // would be applied twice.
            p.fillRect(QRect(x, y + r, w, r), fill);
            p.fillRect(QRect(x + r, y + 2 * r, w - 2 * r, r), fill);
            // bottom - r is the thickness of the edge band. It starts three radii down, level with
            // the band inside the lower corner images.
            if (c.edge)
                p.fillRect(QRect(x + r, y + 3 * r, w - 2 * r, bottom - r),
                           static_cast<const QBrush&>(c.edge(*s)));
            p.drawImage(x, y, *set.image(0));
            p.drawImage(x + w - r, y, *set.image(1));
            p.drawImage(x, y + 2 * r, *set.image(2));
            p.drawImage(x + w - r, y + 2 * r, *set.image(3));
            if (c.fill(*s)->color.alpha() == 255)
                samples.append({QPoint(x + r / 2 + r / 4, y + r / 2 + r / 4), fill.color().rgba()});
            x += w + margin;
        }
        p.end();
        // Saved before the pixels are compared, so the picture is there to look at when a
        // comparison fails. The index in the name keeps the four scales from overwriting each
        // other.
        QVERIFY(sheet.save(artifactsDir() + QStringLiteral("/theme-sheet-%1.png").arg(index)));

        // Keeps the loop below from passing on a nearly empty list. The tables give 98 opaque
        // swatches and 6 opaque corner sets, 104 samples in all.
        QVERIFY(samples.size() > 90);
        for (const auto& sample : samples)
            QCOMPARE(sheet.pixel(sample.first), sample.second);
        // The outer tip of the first corner set shows the sheet's ground.
        QCOMPARE(sheet.pixel(margin, y), QColor(200, 200, 200).rgba());
    }
};

int main(int argc, char** argv)
{
    // Fonts and the font database need the application object, so it is created before any style
    // is loaded and, being declared first, destroyed after the test object.
    QGuiApplication app(argc, argv);
    TestStyle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_style.moc"
