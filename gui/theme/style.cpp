#include "gui/theme/style.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QtEndian>

#include <cmath>

#include "config/globalconfig.h"
#include "gui/theme/scaling.h"

namespace crv::gui {

Style style(1.0f);

namespace {

// Shadow sizes chosen by the GUI scale index, unscaled.
int shadowSizeForIndex(int index)
{
    switch (index) {
        case 2:
            return 10;
        case 3:
            return 12;
        case 4:
            return 16;
        default:
            return 8;
    }
}

int popupShadowSizeForIndex(int index)
{
    switch (index) {
        case 3:
            return 6;
        case 4:
            return 8;
        default:
            return 4;
    }
}

struct EmojiRow {
    int normal, large, small, picker, cell;
};

// Sizes on a display that isn't high-density, by GUI scale index.
EmojiRow emojiRowForIndex(int index)
{
    switch (index) {
        case 2:
            return {27, 90, 21, 36, 58};
        case 3:
            return {36, 108, 28, 45, 73};
        case 4:
            return {45, 144, 36, 56, 91};
        default:
            return {22, 72, 17, 27, 44};
    }
}

// The high-density pixel sizes: those of index 4.
constexpr int kHiDpiNormal = 45;
constexpr int kHiDpiLarge = 144;
constexpr int kHiDpiPicker = 56;

// A ratio between whole numbers (1.25, 1.5): dividing by its integer part
// would give emoji of twice their size.
bool fractionalRatio()
{
    const float ratio = config::devicePixelRatio();
    return ratio != std::floor(ratio);
}

// The logical size of ratio 2, with as many device pixels as the display has.
Style::EmojiSize fractionalPair(int pixel2x)
{
    const int logical = pixel2x / 2;
    return {logical, int(std::lround(float(logical) * config::devicePixelRatio()))};
}

}  // namespace

DialogMetrics::DialogMetrics(float scale, int width, int height, int marginX, int marginY)
    : width(scaled(width, scale)),
      height(scaled(height, scale)),
      smallSpacing(scaled(5, scale)),
      marginX(scaled(marginX, scale)),
      marginY(scaled(marginY, scale)),
      largeSpacing(scaled(12, scale))
{
}

Style::EmojiPickerSizes::EmojiPickerSizes(float scale)
{
    if (config::isHiDpi() && fractionalRatio()) {
        const Style::EmojiSize pair = fractionalPair(kHiDpiPicker);
        size = pair.logical;
        pixelSize = pair.pixel;
        cellWidth = int(float(size) * 1.63f);
    } else if (config::isHiDpi()) {
        pixelSize = kHiDpiPicker;
        size = kHiDpiPicker / config::integerDevicePixelRatio();
        cellWidth = int(float(size) * 1.63f);
    } else {
        const EmojiRow row = emojiRowForIndex(config::guiScaleIndex());
        pixelSize = row.picker;
        size = row.picker;
        cellWidth = row.cell;
    }
    cellHeight = cellWidth;
    columns = 7;
    rows = 8;
    topMargin = scaled(10, scale);
    bottomMargin = scaled(10, scale);
    leftMargin = scaled(10, scale);
    rightMargin = scaled(20, scale);
}

Style::EmojiSizes::EmojiSizes(float scale) : picker(scale)
{
    if (config::isHiDpi() && fractionalRatio()) {
        normal = fractionalPair(kHiDpiNormal);
        large = fractionalPair(kHiDpiLarge);
        small = fractionalPair(int(float(kHiDpiNormal) * 0.8f));
    } else if (config::isHiDpi()) {
        const int ratio = config::integerDevicePixelRatio();
        const int smallPixel = int(float(kHiDpiNormal) * 0.8f);
        normal = {kHiDpiNormal / ratio, kHiDpiNormal};
        large = {kHiDpiLarge / ratio, kHiDpiLarge};
        small = {smallPixel / ratio, smallPixel};
    } else {
        const EmojiRow row = emojiRowForIndex(config::guiScaleIndex());
        normal = {row.normal, row.normal};
        large = {row.large, row.large};
        small = {row.small, row.small};
    }
    sideSpacing = 0;
}

Style::Style(float scale)
    : scale(scale),
      emojiSizes(scale),
      dialog(scale, 400, 320, 30, 30),
      smallDialog(scale, 240, 240, 30, 30),
      messageBox(scale, 300, 0, 30, 30),
      registerDialog(scale, 320, 360, 30, 30),
      callDialog(scale, 0, 0, 0, 0),
      photoUploadDialog(scale, 320, 160, 30, 30),
      wideUploadDialog(scale, 400, 160, 30, 30),
      contactInfoDialog(scale, 320, 0, 30, 30),
      contactsDialog(scale, 320, 0, 30, 30),
      spareDialog1(scale, 320, 0, 30, 30),
      spareDialog2(scale, 320, 0, 30, 30),
      editTitleDialog(scale, 320, 0, 30, 30),
      inviteLinkDialog(scale, 320, 0, 30, 30),
      listDialog(scale, 320, 0, 30, 30),
      editUserDialog(scale, 300, 0, 30, 30),
      genderDialog(scale, 200, 120, 30, 30),
      birthdayDialog(scale, 300, 200, 30, 30),
      changelogDialog(scale, 300, 600, 30, 30),
      connectionStateDialog(scale, 260, 50, 30, 30),
      countryCodeDialog(scale, 300, 600, 30, 30),
      aboutDialog(scale, 350, 0, 30, 30),
      twoStepDialog(scale, 260, 0, 30, 30),
      longMessageDialog(scale, 500, 900, 30, 30),
      readStatusDialog(scale, 320, 500, 15, 30),
      conferenceParticipantsDialog(scale, 300, 0, 30, 30),
      meetingParticipantsDialog(scale, 400, 0, 30, 30),
      callInvitationDialog(scale, 400, 0, 30, 30),
      screenSharingDialog(scale, 640, 800, 30, 30),
      pixmaps{}
{
    const auto s = [scale](int base) { return scaled(base, scale); };
    const int index = config::guiScaleIndex();

    mainWindow = {s(450), s(650), s(1000), s(700), s(700), 0};
    homeMenu = {3 * s(125), 2 * s(145) + s(15), s(125), s(145), s(15), s(50)};
    common = {s(20), s(9), s(4), s(16), s(16), s(40)};

    px1 = s(1);
    px2 = s(2);
    px3 = s(3);
    px4 = s(4);
    px5 = s(5);
    px6 = s(6);
    px7 = s(7);
    px8 = s(8);
    px9 = s(9);
    px10 = s(10);
    px12 = s(12);
    px16 = s(16);
    px24 = s(24);
    px30 = s(30);
    px48 = s(48);
    px50 = s(50);
    px64 = s(64);

    shadow = {20, shadowSizeForIndex(index), int(2.0f * scale)};
    mainScreenPages = {s(10), s(10), s(250), s(300), 0.5f};
    titleBar = {s(30), s(22), s(55)};
    organizationList = {s(50), s(6), s(6), s(50) - 2 * s(6), s(120), s(8), s(8)};
    businessCardList = {s(68), s(9), s(9), s(9), s(50), s(5)};
    userList = {s(55), s(4), s(4), s(6), s(38), s(4)};
    documentRow = {s(68), s(14), s(9), s(6), s(50), s(25)};
    documentMessage = {s(6) + s(68) + s(22), documentRow, s(22), s(70), s(3)};
    scheduledCallList = {s(86), s(14), s(9), s(4), s(25), s(70), s(30), s(4), s(50)};
    meetingList = {s(100), s(14), s(9), s(4), s(25), s(70), s(30), s(4)};
    upcomingMeetingList = {s(110), s(14), s(9), s(4), s(28), s(72), s(32), s(5)};
    listedChannelList = {s(54), s(6), s(6), s(6), s(42)};
    commandList = {s(40), s(6), s(4), s(4), s(32)};
    sessionList = {s(65), s(0), s(5)};
    historyItems = {s(25), s(110), s(25), s(16), s(4),  s(10), s(7), s(10),  s(7),   s(9),  s(4),
                    s(6),  s(15),  s(3),  s(9),  s(36), s(22), s(2), s(40),  s(11),  s(28), s(4),
                    s(2),  s(3),   s(18), s(10), s(40), s(90), s(5), s(450), s(200), s(35), s(38)};
    messageInput = {s(58), s(8)};
    notificationPopup = {s(360), s(10), s(8), s(12), s(72), s(32)};
    contextMenu = {s(16)};
    giphyBrowser = {s(350), s(330), s(80), px3};
    attachmentsMenu = {s(200), s(50)};
    mediaOverview = {s(60), px5, s(140)};
    mediaFilterMenu = {s(180), s(40)};
    callScreen = {s(76),  s(25),  s(200), s(32),  s(365), s(300), s(74),  s(58),
                  s(300), s(150), s(500), s(250), s(280), s(400), s(250), s(50)};
    profileSections = {s(120), s(25), s(0), s(8), s(12), s(120) + s(25)};
    businessProfile = {s(120), s(60)};
    searchableList = {s(35)};
    listSpacing = {s(10), s(8)};
    popup = {popupShadowSizeForIndex(index), s(500), s(10)};
    popupList = {s(250), s(200), s(30), popup.shadowSize};
    tags = {s(26), s(8), s(4), s(6)};
    historyMessageSpacing = {px10, px8, px6, px2};

    screenSharing = {s(180), s(16)};
}

Style& Style::operator=(const Style& other)
{
    if (this == &other)
        return *this;
    scale = other.scale;

    mainWindow = other.mainWindow;
    homeMenu = other.homeMenu;
    common = other.common;
    px1 = other.px1;
    px2 = other.px2;
    px3 = other.px3;
    px4 = other.px4;
    px5 = other.px5;
    px6 = other.px6;
    px7 = other.px7;
    px8 = other.px8;
    px9 = other.px9;
    px10 = other.px10;
    px12 = other.px12;
    px16 = other.px16;
    px24 = other.px24;
    px30 = other.px30;
    px48 = other.px48;
    px50 = other.px50;
    px64 = other.px64;
    shadow = other.shadow;
    mainScreenPages = other.mainScreenPages;
    titleBar = other.titleBar;
    organizationList = other.organizationList;
    businessCardList = other.businessCardList;
    userList = other.userList;
    documentRow = other.documentRow;
    documentMessage = other.documentMessage;
    scheduledCallList = other.scheduledCallList;
    meetingList = other.meetingList;
    upcomingMeetingList = other.upcomingMeetingList;
    listedChannelList = other.listedChannelList;
    commandList = other.commandList;
    sessionList = other.sessionList;
    historyItems = other.historyItems;
    messageInput = other.messageInput;
    notificationPopup = other.notificationPopup;
    contextMenu = other.contextMenu;
    emojiSizes = other.emojiSizes;
    giphyBrowser = other.giphyBrowser;
    attachmentsMenu = other.attachmentsMenu;
    mediaOverview = other.mediaOverview;
    mediaFilterMenu = other.mediaFilterMenu;
    callScreen = other.callScreen;
    profileSections = other.profileSections;
    businessProfile = other.businessProfile;
    searchableList = other.searchableList;
    listSpacing = other.listSpacing;
    popup = other.popup;
    popupList = other.popupList;
    tags = other.tags;
    historyMessageSpacing = other.historyMessageSpacing;

    dialog = other.dialog;
    smallDialog = other.smallDialog;
    messageBox = other.messageBox;
    registerDialog = other.registerDialog;
    callDialog = other.callDialog;
    photoUploadDialog = other.photoUploadDialog;
    wideUploadDialog = other.wideUploadDialog;
    contactInfoDialog = other.contactInfoDialog;
    contactsDialog = other.contactsDialog;
    spareDialog1 = other.spareDialog1;
    spareDialog2 = other.spareDialog2;
    editTitleDialog = other.editTitleDialog;
    inviteLinkDialog = other.inviteLinkDialog;
    listDialog = other.listDialog;
    editUserDialog = other.editUserDialog;
    genderDialog = other.genderDialog;
    birthdayDialog = other.birthdayDialog;
    changelogDialog = other.changelogDialog;
    connectionStateDialog = other.connectionStateDialog;
    countryCodeDialog = other.countryCodeDialog;
    aboutDialog = other.aboutDialog;
    twoStepDialog = other.twoStepDialog;
    longMessageDialog = other.longMessageDialog;
    readStatusDialog = other.readStatusDialog;
    conferenceParticipantsDialog = other.conferenceParticipantsDialog;
    meetingParticipantsDialog = other.meetingParticipantsDialog;
    callInvitationDialog = other.callInvitationDialog;
    screenSharingDialog = other.screenSharingDialog;
    screenSharing = other.screenSharing;

    defaultTextStyle = other.defaultTextStyle;
    whiteTextStyle = other.whiteTextStyle;

    fontRegular13 = other.fontRegular13;
    fontRegular14 = other.fontRegular14;
    fontRegular11 = other.fontRegular11;
    fontRegular15 = other.fontRegular15;
    fontRegular17 = other.fontRegular17;
    fontRegular20 = other.fontRegular20;
    fontSemibold13 = other.fontSemibold13;
    fontRegular10 = other.fontRegular10;
    fontSemibold13B = other.fontSemibold13B;
    fontRegular14B = other.fontRegular14B;
    fontSemibold13C = other.fontSemibold13C;
    fontRegular14C = other.fontRegular14C;
    fontSemibold14 = other.fontSemibold14;
    fontSemibold13D = other.fontSemibold13D;
    fontRegular13B = other.fontRegular13B;
    fontRegular12 = other.fontRegular12;
    fontBold16 = other.fontBold16;
    fontBold14 = other.fontBold14;
    fontSemibold35 = other.fontSemibold35;
    fontRegular16 = other.fontRegular16;
    fontRegular13C = other.fontRegular13C;
    fontSemibold13E = other.fontSemibold13E;
    fontRegular11B = other.fontRegular11B;
    fontRegular13D = other.fontRegular13D;
    fontRegular14D = other.fontRegular14D;
    fontSemibold13F = other.fontSemibold13F;
    fontSemibold18 = other.fontSemibold18;
    fontRegular15B = other.fontRegular15B;
    fontSemibold13G = other.fontSemibold13G;
    fontMono10 = other.fontMono10;
    fontRegular14E = other.fontRegular14E;
    fontRegular14F = other.fontRegular14F;
    fontRegular22 = other.fontRegular22;
    fontSemibold13H = other.fontSemibold13H;
    fontSemibold14B = other.fontSemibold14B;
    fontRegular13E = other.fontRegular13E;
    fontRegular14G = other.fontRegular14G;
    fontRegular15C = other.fontRegular15C;
    fontSemibold24 = other.fontSemibold24;
    fontSemibold28 = other.fontSemibold28;
    fontRegular9 = other.fontRegular9;
    fontRegular10B = other.fontRegular10B;
    fontSemibold13I = other.fontSemibold13I;
    fontRegular13F = other.fontRegular13F;
    fontBold10 = other.fontBold10;

    for (int i = 0; i < kPixmapCount; ++i) {
        delete pixmaps[i];
        pixmaps[i] = other.pixmaps[i] ? new RVPixmap(*other.pixmaps[i]) : nullptr;
    }
    pixmapLoad_ = other.pixmapLoad_;

    outgoingBubbleCorners = other.outgoingBubbleCorners;
    incomingBubbleCorners = other.incomingBubbleCorners;
    highlightBubbleCorners = other.highlightBubbleCorners;
    serviceBubbleCorners = other.serviceBubbleCorners;
    dimBoxCorners = other.dimBoxCorners;
    accentBoxCorners = other.accentBoxCorners;
    whiteCorners = other.whiteCorners;
    smallWhiteCorners = other.smallWhiteCorners;

    accent = other.accent;
    accentLight = other.accentLight;
    panelBackground = other.panelBackground;
    organizationButton = other.organizationButton;
    mainMenuButton = other.mainMenuButton;
    inputBorder = other.inputBorder;
    warningRed = other.warningRed;
    inputFocus = other.inputFocus;
    placeholderText = other.placeholderText;
    text = other.text;
    secondaryText = other.secondaryText;
    hintText = other.hintText;
    gray119 = other.gray119;
    mediaInfoText = other.mediaInfoText;
    controlText = other.controlText;
    errorText = other.errorText;
    green183 = other.green183;
    sectionLabel = other.sectionLabel;
    nearBlack = other.nearBlack;
    black = other.black;
    white = other.white;
    audioBackground = other.audioBackground;
    barBackground = other.barBackground;
    listHighlight = other.listHighlight;
    userListHighlight = other.userListHighlight;
    cardBackground = other.cardBackground;
    listActive = other.listActive;
    separator = other.separator;
    splitter = other.splitter;
    callBackground = other.callBackground;
    callNotification = other.callNotification;
    callPanel = other.callPanel;
    callControl = other.callControl;
    online = other.online;
    lightGreen = other.lightGreen;
    tooltipBorder = other.tooltipBorder;
    tooltipBackground = other.tooltipBackground;
    controlAccent = other.controlAccent;
    dialogBackground = other.dialogBackground;
    white2 = other.white2;
    segmentedButton = other.segmentedButton;
    mutedText = other.mutedText;
    controlIcon = other.controlIcon;
    mainMenuIcon = other.mainMenuIcon;
    link = other.link;
    accentBackground = other.accentBackground;
    incomingBubble = other.incomingBubble;
    incomingBubbleEdge = other.incomingBubbleEdge;
    outgoingBubble = other.outgoingBubble;
    outgoingBubbleEdge = other.outgoingBubbleEdge;
    readMark = other.readMark;
    serviceBubble = other.serviceBubble;
    green157 = other.green157;
    blue221 = other.blue221;
    gray160 = other.gray160;
    documentInfo = other.documentInfo;
    highlightBubble = other.highlightBubble;
    textSelection = other.textSelection;
    dimBox = other.dimBox;
    accentBox = other.accentBox;
    teal1 = other.teal1;
    purple = other.purple;
    teal2 = other.teal2;
    coral = other.coral;
    accent2 = other.accent2;
    unreadCounter = other.unreadCounter;
    alert = other.alert;
    sky1 = other.sky1;
    sky2 = other.sky2;
    red = other.red;
    green187 = other.green187;
    windowButtonInactive = other.windowButtonInactive;
    windowButton = other.windowButton;
    windowButtonHover = other.windowButtonHover;
    border = other.border;
    overlay = other.overlay;
    unknownAvatar = other.unknownAvatar;
    serviceAvatar = other.serviceAvatar;
    toolGrid = other.toolGrid;
    buttonGrid = other.buttonGrid;
    rating = other.rating;
    orange = other.orange;
    amber = other.amber;
    unreadCounter2 = other.unreadCounter2;
    green194 = other.green194;
    messageLink = other.messageLink;
    white3 = other.white3;

    for (int i = 0; i < 8; ++i)
        peerColors[i] = other.peerColors[i];
    for (int i = 0; i < 8; ++i)
        peerColorsDark[i] = other.peerColorsDark[i];
    return *this;
}

Style::~Style()
{
    // The members then go in reverse order: peer colours, palette, corner
    // sets, text styles.
    for (RVPixmap*& pixmap : pixmaps) {
        delete pixmap;
        pixmap = nullptr;
    }
}

void Style::load()
{
    loadColors();
    loadPixmaps();
    loadEmoji();
    loadFonts();
    const int r9 = historyItems.value10;
    const int r11 = historyItems.value20;
    const int r4 = common.radius;
    makeCorners(r9, incomingBubble, incomingBubbleEdge, incomingBubbleCorners);
    makeCorners(r9, outgoingBubble, outgoingBubbleEdge, outgoingBubbleCorners);
    makeCorners(r9, highlightBubble, Color(), highlightBubbleCorners);
    makeCorners(r11, serviceBubble, Color(), serviceBubbleCorners);
    makeCorners(r4, dimBox, Color(), dimBoxCorners);
    makeCorners(r4, accentBox, Color(), accentBoxCorners);
    makeCorners(r9, Color(Qt::white), Color(), whiteCorners);
    makeCorners(r4, Color(Qt::white), Color(), smallWhiteCorners);
}

namespace {
Style::EmojiLoader emojiLoader = nullptr;
}  // namespace

void Style::setEmojiLoader(EmojiLoader loader)
{
    emojiLoader = loader;
}

void Style::loadEmoji()
{
    if (emojiLoader)
        emojiLoader(emojiSizes.normal.pixel, emojiSizes.large.pixel, emojiSizes.picker.pixelSize,
                    emojiSizes.small.pixel);
}

void Style::makeCorners(int radius, const Color& fill, const Color& edge,
                        CornerImages& corners) const
{
    if (radius <= 0) {
        for (int i = 0; i < 4; ++i)
            *corners.image(i) = QImage();
        return;
    }
    const int r = radius;
    const int e = edge.isNull() ? 0 : shadow.edge;
    QImage image(3 * r, 3 * r + e, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(image.rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (!edge.isNull()) {
            p.setBrush(static_cast<const QBrush&>(edge));
            p.drawRoundedRect(QRectF(0, e, 3 * r, 3 * r), r, r, Qt::AbsoluteSize);
        }
        p.setBrush(static_cast<const QBrush&>(fill));
        p.drawRoundedRect(QRectF(0, 0, 3 * r, 3 * r), r, r, Qt::AbsoluteSize);
    }
    *corners.image(0) = image.copy(0, 0, r, r);
    *corners.image(1) = image.copy(2 * r, 0, r, r);
    *corners.image(2) = image.copy(0, 2 * r, r, r + e);
    *corners.image(3) = image.copy(2 * r, 2 * r, r, r + e);
}

const Color& Style::peerColor(qint64 id, bool positive, quint8 set) const
{
    const quint64 v = positive ? quint64(id) : 0 - quint64(id);
    uchar bytes[8];
    qToLittleEndian(v, bytes);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(bytes), 8), QCryptographicHash::Md5);
    const quint64 d = qFromLittleEndian<quint64>(digest.constData());
    // |d| in two's complement: the most negative value keeps its bits.
    const quint64 magnitude = qint64(d) < 0 ? 0 - d : d;
    const int index = int(magnitude & 7);
    return set == 1 ? peerColorsDark[index] : peerColors[index];
}

const Color& Style::peerColor(const QString& text, quint8 set) const
{
    quint32 h = 0;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        const qint32 c = u < 256 ? qint32(qint8(u & 0xff)) : 0;
        h = h * 31u + quint32(c);
    }
    return peerColor(qint64(qint32(h)), true, set);
}

}  // namespace crv::gui
