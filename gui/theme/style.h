#pragma once

#include <QString>
#include <QtGlobal>

#include "gui/theme/color.h"
#include "gui/theme/cornerimages.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/theme/textstyle.h"

namespace crv::gui {

// The sizes every dialog is built with, already scaled.
struct DialogMetrics {
    DialogMetrics(float scale, int width, int height, int marginX, int marginY);

    qint32 width;   // 0: no fixed width
    qint32 height;  // 0: no fixed height
    qint32 smallSpacing;
    qint32 marginX;  // the title-bar buttons sit this far from the right edge
    qint32 marginY;  // and this far from the top edge
    qint32 largeSpacing;
};

// Metric groups. Every value is a base size at 100 % scaled by the style's
// rounding rule unless its comment says otherwise; the base values are in the
// style's constructor.

struct MainWindowMetrics {
    qint32 minWidth, minHeight, defaultWidth, defaultHeight, restoredHeight, frame;
};

struct HomeMenuMetrics {
    qint32 width;   // three items
    qint32 height;  // two rows and the spacing between them
    qint32 itemWidth, itemHeight, spacing, iconSize;
};

struct CommonMetrics {
    qint32 buttonPaddingX, buttonPaddingY, radius, checkboxSize, radioButtonSize, barHeight;
};

struct ShadowMetrics {
    qint32 margin;  // unscaled
    qint32 size;    // by scale index, unscaled
    qint32 edge;    // 2 x scale, truncated
};

struct MainScreenPagesMetrics {
    qint32 marginX, marginY, minListWidth, listWidth;
    float splitterRatio;
};

struct TitleBarMetrics {
    qint32 height, buttonSize, buttonsWidth;
};

struct OrganizationListMetrics {
    qint32 rowHeight, paddingX, paddingY;
    qint32 avatarSize;  // row height less both paddings
    qint32 gridCellSize, gridSpacingX, gridSpacingY;
};

struct BusinessCardListMetrics {
    qint32 rowHeight, paddingX, paddingY, spacing, avatarSize, textSpacing;
};

struct UserListMetrics {
    qint32 rowHeight, paddingX, paddingY, spacing, avatarSize, statusPadding;
};

struct DocumentRowMetrics {
    qint32 height, paddingX, paddingY, spacing, iconSize, buttonSize;
};

struct DocumentMessageMetrics {
    qint32 height;  // 6 + 68 + 22, each scaled
    DocumentRowMetrics row;
    qint32 captionHeight, minWidth, radius;
};

struct ScheduledCallListMetrics {
    qint32 rowHeight, inset, top, buttonRadius, buttonHeight, buttonWidth, moreWidth, spacing,
        avatarSize;
};

struct MeetingListMetrics {
    qint32 rowHeight, inset, top, buttonRadius, buttonHeight, buttonWidth, moreWidth, spacing;
};

struct ListedChannelListMetrics {
    qint32 rowHeight, paddingX, paddingY, spacing, avatarSize;
};

struct CommandListMetrics {
    qint32 rowHeight, paddingX, paddingY, spacing, avatarSize;
};

struct SessionListMetrics {
    qint32 rowHeight, paddingX, spacing;
};

// The history items' values, by position (value10 is the bubble radius,
// value20 the service bubble radius).
struct HistoryItemsMetrics {
    qint32 value1, value2, value3, value4, value5, value6, value7, value8, value9, value10, value11,
        value12, value13, value14, value15, value16, value17, value18, value19, value20, value21,
        value22, value23, value24, value25, value26, value27, value28, value29, value30, value31,
        value32, value33;
};

struct MessageInputMetrics {
    qint32 minHeight, padding;
};

struct NotificationPopupMetrics {
    qint32 width, paddingX, spacing, paddingY, height, avatarSize;
};

struct ContextMenuMetrics {
    qint32 itemPadding;
};

struct GiphyBrowserMetrics {
    qint32 width, height, tileHeight, spacing;
};

struct AttachmentsMenuMetrics {
    qint32 width, rowHeight;
};

struct MediaOverviewMetrics {
    qint32 tileSize, spacing, minTileWidth;
};

struct MediaFilterMenuMetrics {
    qint32 width, rowHeight;
};

// The call screen's values, by position.
struct CallScreenMetrics {
    qint32 value1, value2, value3, value4, value5, value6, value7, value8, value9, value10, value11,
        value12, value13, value14, value15, value16;
};

struct ProfileSectionsMetrics {
    qint32 avatarSize, avatarMargin, headerMargin, spacing, padding;
    qint32 headerHeight;  // avatar size and margin
};

struct BusinessProfileMetrics {
    qint32 coverHeight, avatarOffset;
};

struct SearchableListMetrics {
    qint32 searchFieldHeight;
};

struct ListSpacingMetrics {
    qint32 spacing, smallSpacing;
};

struct PopupMetrics {
    qint32 shadowSize;  // by scale index, unscaled
    qint32 maxHeight, padding;
};

struct PopupListMetrics {
    qint32 width, maxHeight, rowHeight, shadowSize;
};

struct TagsMetrics {
    qint32 height, textMargin, radius, spacing;
};

struct HistoryMessageSpacingMetrics {
    qint32 large, medium, small, tiny;
};

struct ScreenSharingMetrics {
    qint32 thumbnailWidth, spacing;
};

// The one theme record: metrics scaled to the display, fonts, text styles,
// icons, corner images and the colour palette. The program's instance is the
// global `style`, built with scale 1.0 during static initialisation, replaced
// by a style of the chosen scale at GUI start and loaded once; read-only
// afterwards. GUI thread only.
class Style {
public:
    static constexpr int kPixmapCount = 341;

    // One emoji size: logical and device pixels.
    struct EmojiSize {
        qint32 logical;
        qint32 pixel;
    };

    struct EmojiPickerSizes {
        explicit EmojiPickerSizes(float scale);

        qint32 size;  // logical
        qint32 pixelSize;
        qint32 cellWidth;
        qint32 cellHeight;
        qint32 columns;
        qint32 rows;
        qint32 topMargin;
        qint32 bottomMargin;
        qint32 leftMargin;
        qint32 rightMargin;
    };

    // Built from the GUI scale index, the high-density flag and the integer
    // device pixel ratio of the configuration.
    struct EmojiSizes {
        explicit EmojiSizes(float scale);

        // By text size class: 0 normal, 1 large, 2 small.
        EmojiSize normal;
        EmojiSize large;
        EmojiSize small;
        qint32 sideSpacing;  // on each side of an emoji in text
        EmojiPickerSizes picker;
    };

    explicit Style(float scale = 1.0f);
    Style(const Style&) = delete;
    // Copies the metrics, fonts and text styles, assigns the colours and
    // corner sets, and replaces the icon table by copies of the source's
    // icons (null slots stay null).
    Style& operator=(const Style& other);
    ~Style();

    // Fills everything that is not a metric. Called once on the global style.
    void load();
    void loadColors();
    void loadFonts();
    // Hands the normal, large, picker and small emoji pixel sizes to the
    // emoji sprite loader; does nothing while none is registered.
    void loadEmoji();
    // The emoji module sits above the theme: the program registers its
    // sprite loader before the style is loaded.
    using EmojiLoader = void (*)(int normal, int large, int picker, int small);
    static void setEmojiLoader(EmojiLoader loader);

    // The icon and image table (gui/theme/iconslots.h names the slots). Fills
    // every slot from the compiled-in resources at the configuration's GUI
    // scale and density; a missing PNG gives a null image, a missing or
    // broken SVG leaves its slot as it was. Silent.
    void loadPixmaps();
    // No range check: 0 to kPixmapCount - 1.
    RVPixmap* pixmap(unsigned int slot) const { return pixmaps[slot]; }
    // A copy of the slot's pixmap; an empty one while the slot has none.
    RVPixmap pixmapCopy(unsigned int slot) const
    {
        const RVPixmap* found = pixmaps[slot];
        return found ? *found : RVPixmap();
    }
    // Renders ":/icons/<name>.svg" into the slot.
    void loadSvgIcon(unsigned int slot, const QString& name, int size, bool fixedHeight,
                     const Color& color, int mode);
    // Renders ":/product/<name>.svg" into the slot.
    void loadProductSvg(unsigned int slot, const QString& name, int size, const Color& color);
    // `size` times the load's SVG scale is the height, or the width of an
    // image wider than tall unless `fixedHeight`. A non-null colour replaces
    // black in the document with `mode` 2, white otherwise.
    void renderSvg(unsigned int slot, const QString& path, int size, bool fixedHeight,
                   const Color& color, int mode);
    // The colour with alpha 255 minus the source's, pixel by pixel.
    static RVPixmap alphaInverted(const RVPixmap& source, const Color& color);

    // Draws a rounded rectangle of the radius in `fill`, with a band of the
    // shadow edge thickness in `edge` under its bottom when `edge` is not
    // null, and cuts it into the four corners of `corners`.
    void makeCorners(int radius, const Color& fill, const Color& edge, CornerImages& corners) const;

    // One of the eight peer colours of `set` (0, or 1 for the darker ones;
    // any other value reads set 0). With `positive` cleared the id is
    // negated before hashing.
    const Color& peerColor(qint64 id, bool positive, quint8 set) const;
    const Color& peerColor(const QString& text, quint8 set) const;

    float scale;

    MainWindowMetrics mainWindow;
    HomeMenuMetrics homeMenu;
    CommonMetrics common;
    qint32 px1, px2, px3, px4, px5, px6, px7, px8, px9, px10, px12, px16, px24, px30, px48, px50,
        px64;
    ShadowMetrics shadow;
    MainScreenPagesMetrics mainScreenPages;
    TitleBarMetrics titleBar;
    OrganizationListMetrics organizationList;
    BusinessCardListMetrics businessCardList;
    UserListMetrics userList;
    DocumentRowMetrics documentRow;
    DocumentMessageMetrics documentMessage;
    ScheduledCallListMetrics scheduledCallList;
    MeetingListMetrics meetingList;
    MeetingListMetrics upcomingMeetingList;
    ListedChannelListMetrics listedChannelList;
    CommandListMetrics commandList;
    SessionListMetrics sessionList;
    HistoryItemsMetrics historyItems;
    MessageInputMetrics messageInput;
    NotificationPopupMetrics notificationPopup;
    ContextMenuMetrics contextMenu;
    EmojiSizes emojiSizes;
    GiphyBrowserMetrics giphyBrowser;
    AttachmentsMenuMetrics attachmentsMenu;
    MediaOverviewMetrics mediaOverview;
    MediaFilterMenuMetrics mediaFilterMenu;
    CallScreenMetrics callScreen;
    ProfileSectionsMetrics profileSections;
    BusinessProfileMetrics businessProfile;
    SearchableListMetrics searchableList;
    ListSpacingMetrics listSpacing;
    PopupMetrics popup;
    PopupListMetrics popupList;
    TagsMetrics tags;
    HistoryMessageSpacingMetrics historyMessageSpacing;

    DialogMetrics dialog;
    DialogMetrics smallDialog;
    DialogMetrics messageBox;
    DialogMetrics registerDialog;
    DialogMetrics callDialog;
    DialogMetrics photoUploadDialog;
    DialogMetrics wideUploadDialog;
    DialogMetrics contactInfoDialog;
    DialogMetrics contactsDialog;
    DialogMetrics spareDialog1;
    DialogMetrics spareDialog2;
    DialogMetrics editTitleDialog;
    DialogMetrics inviteLinkDialog;
    DialogMetrics listDialog;
    DialogMetrics editUserDialog;
    DialogMetrics genderDialog;
    DialogMetrics birthdayDialog;
    DialogMetrics changelogDialog;
    DialogMetrics connectionStateDialog;
    DialogMetrics countryCodeDialog;
    DialogMetrics aboutDialog;
    DialogMetrics twoStepDialog;
    DialogMetrics longMessageDialog;
    DialogMetrics readStatusDialog;
    DialogMetrics conferenceParticipantsDialog;
    DialogMetrics meetingParticipantsDialog;
    DialogMetrics callInvitationDialog;
    DialogMetrics screenSharingDialog;

    ScreenSharingMetrics screenSharing;

    TextStyle defaultTextStyle;
    TextStyle whiteTextStyle;

    Font fontRegular13;
    Font fontRegular14;
    Font fontRegular11;
    Font fontRegular15;
    Font fontRegular17;
    Font fontRegular20;
    Font fontSemibold13;
    Font fontRegular10;
    Font fontSemibold13B;
    Font fontRegular14B;
    Font fontSemibold13C;
    Font fontRegular14C;
    Font fontSemibold14;
    Font fontSemibold13D;
    Font fontRegular13B;
    Font fontRegular12;
    Font fontBold16;
    Font fontBold14;
    Font fontSemibold35;
    Font fontRegular16;
    Font fontRegular13C;
    Font fontSemibold13E;
    Font fontRegular11B;
    Font fontRegular13D;
    Font fontRegular14D;
    Font fontSemibold13F;
    Font fontSemibold18;
    Font fontRegular15B;
    Font fontSemibold13G;
    Font fontMono10;
    Font fontRegular14E;
    Font fontRegular14F;
    Font fontRegular22;
    Font fontSemibold13H;
    Font fontSemibold14B;
    Font fontRegular13E;
    Font fontRegular14G;
    Font fontRegular15C;
    Font fontSemibold24;
    Font fontSemibold28;
    Font fontRegular9;
    Font fontRegular10B;
    Font fontSemibold13I;
    Font fontRegular13F;
    Font fontBold10;

    // Icons and images, owned; filled by the icon load.
    RVPixmap* pixmaps[kPixmapCount];

    CornerImages outgoingBubbleCorners;
    CornerImages incomingBubbleCorners;
    CornerImages highlightBubbleCorners;
    CornerImages serviceBubbleCorners;
    CornerImages dimBoxCorners;
    CornerImages accentBoxCorners;
    CornerImages whiteCorners;
    CornerImages smallWhiteCorners;

    // The palette.
    Color accent;
    Color accentLight;
    Color panelBackground;
    Color organizationButton;
    Color mainMenuButton;
    Color inputBorder;
    Color warningRed;
    Color inputFocus;
    Color placeholderText;
    Color text;
    Color secondaryText;
    Color hintText;
    Color gray119;
    Color mediaInfoText;
    Color controlText;
    Color errorText;
    Color green183;
    Color sectionLabel;
    Color nearBlack;
    Color black;
    Color white;
    Color audioBackground;
    Color barBackground;
    Color listHighlight;
    Color userListHighlight;
    Color cardBackground;
    Color listActive;
    Color separator;
    Color splitter;
    Color callBackground;
    Color callNotification;
    Color callPanel;
    Color callControl;
    Color online;
    Color lightGreen;
    Color tooltipBorder;
    Color tooltipBackground;
    Color controlAccent;
    Color dialogBackground;
    Color white2;
    Color segmentedButton;
    Color mutedText;
    Color controlIcon;
    Color mainMenuIcon;
    Color link;
    Color accentBackground;
    Color incomingBubble;
    Color incomingBubbleEdge;
    Color outgoingBubble;
    Color outgoingBubbleEdge;
    Color readMark;
    Color serviceBubble;
    Color green157;
    Color blue221;
    Color gray160;
    Color documentInfo;
    Color highlightBubble;
    Color textSelection;
    Color dimBox;
    Color accentBox;
    Color teal1;
    Color purple;
    Color teal2;
    Color coral;
    Color accent2;
    Color unreadCounter;
    Color alert;
    Color sky1;
    Color sky2;
    Color red;
    Color green187;
    Color windowButtonInactive;
    Color windowButton;
    Color windowButtonHover;
    Color border;
    Color overlay;
    Color unknownAvatar;
    Color serviceAvatar;
    Color toolGrid;
    Color buttonGrid;
    Color rating;
    Color orange;
    Color amber;
    Color unreadCounter2;
    Color green194;
    Color messageLink;
    Color white3;

    Color peerColors[8];
    Color peerColorsDark[8];

private:
    // Replaces the slot's pixmap, deleting the old one.
    void setPixmap(unsigned int slot, RVPixmap* pixmap);

    // What the running icon load derived from the configuration.
    struct PixmapLoad {
        float svgScale = 1.0f;
        bool hiDpi = false;
        float ratio = 1.0f;
    };
    PixmapLoad pixmapLoad_;
};

extern Style style;

}  // namespace crv::gui
