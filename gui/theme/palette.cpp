#include "gui/theme/style.h"

namespace crv::gui {

void Style::loadColors()
{
    accent = Color(46, 125, 106, 255);
    accentLight = Color(220, 239, 230, 255);
    panelBackground = Color(242, 242, 242, 255);
    mainMenuButton = accent;
    organizationButton = Color(45, 180, 103, 255);
    text = Color(0, 0, 0, 255);
    secondaryText = Color(153, 153, 153, 255);
    hintText = Color(130, 130, 130, 255);
    gray119 = Color(119, 119, 119, 255);
    mediaInfoText = Color(104, 104, 104, 255);
    controlText = Color(32, 32, 32, 255);
    errorText = Color(192, 47, 29, 255);
    green183 = Color(0, 183, 0, 255);
    inputBorder = Color(222, 229, 236, 255);
    warningRed = Color(243, 79, 73, 255);
    inputFocus = accent;
    placeholderText = secondaryText;
    sectionLabel = Color(153, 153, 153, 255);
    nearBlack = Color(10, 10, 10, 255);
    black = Color(0, 0, 0, 255);
    white = Color(255, 255, 255, 255);
    audioBackground = Color(247, 247, 247, 255);
    barBackground = Color(255, 255, 255, 255);
    listHighlight = Color(232, 237, 242, 255);
    userListHighlight = Color(232, 237, 242, 255);
    cardBackground = Color(249, 249, 249, 255);
    listActive = Color(220, 239, 230, 255);
    callBackground = Color(0, 0, 0, 255);
    callNotification = Color(52, 52, 52, 255);
    callPanel = Color(41, 41, 41, 255);
    callControl = Color(0, 0, 0, 255);
    online = Color(0, 183, 0, 255);
    lightGreen = Color(67, 255, 67, 255);
    tooltipBorder = Color(64, 64, 64, 255);
    tooltipBackground = Color(48, 54, 62, 200);
    separator = Color(240, 240, 240, 255);
    splitter = Color(213, 213, 213, 255);
    controlAccent = accent;
    dialogBackground = panelBackground;
    white2 = Color(255, 255, 255, 255);
    segmentedButton = Color(119, 133, 144, 255);
    mutedText = Color(176, 176, 176, 255);
    controlIcon = Color(170, 187, 204, 255);
    mainMenuIcon = Color(119, 133, 144, 255);
    link = Color(46, 125, 106, 255);
    accentBackground = Color(220, 239, 230, 255);
    outgoingBubble = Color(239, 253, 222, 255);
    outgoingBubbleEdge = Color(195, 217, 200, 255);
    readMark = Color(108, 194, 100, 255);
    incomingBubble = Color(255, 255, 255, 255);
    incomingBubbleEdge = Color(203, 212, 220, 255);
    teal1 = Color(39, 155, 192, 255);
    purple = Color(145, 106, 165, 255);
    teal2 = Color(39, 155, 192, 255);
    coral = Color(228, 99, 78, 255);
    accent2 = Color(46, 125, 106, 255);
    unreadCounter = Color(45, 180, 103, 255);
    alert = Color(239, 65, 65, 255);
    serviceBubble = Color(0, 0, 0, 48);
    green157 = Color(53, 157, 53, 255);
    blue221 = Color(34, 153, 221, 255);
    gray160 = Color(160, 160, 160, 255);
    documentInfo = Color(160, 160, 160, 255);
    highlightBubble = Color(53, 140, 212, 255);
    textSelection = Color(53, 140, 212, 64);
    dimBox = Color(0, 0, 0, 32);
    accentBox = accent;
    sky1 = Color(111, 187, 223, 255);
    sky2 = Color(111, 187, 223, 255);
    red = Color(255, 64, 64, 255);
    green187 = Color(68, 187, 68, 255);
    windowButtonInactive = Color(171, 203, 195, 255);
    windowButton = Color(171, 203, 195, 255);
    windowButtonHover = Color(46, 125, 106, 255);
    border = Color(222, 227, 232, 255);
    overlay = Color(0, 27, 43, 128);
    unknownAvatar = Color(172, 172, 172, 255);
    serviceAvatar = Color(95, 195, 255, 255);
    toolGrid = secondaryText;
    buttonGrid = toolGrid;
    rating = Color(250, 175, 59, 255);
    orange = Color(255, 111, 0, 255);
    amber = Color(255, 180, 3, 255);
    unreadCounter2 = unreadCounter;
    green194 = Color(108, 194, 100, 255);
    messageLink = Color(34, 153, 221, 255);
    white3 = Color(255, 255, 255, 255);

    peerColors[0] = Color(104, 132, 188, 255);
    peerColors[1] = Color(255, 86, 138, 255);
    peerColors[2] = Color(150, 107, 178, 255);
    peerColors[3] = Color(83, 147, 217, 255);
    peerColors[4] = Color(249, 181, 43, 255);
    peerColors[5] = Color(255, 110, 110, 255);
    peerColors[6] = Color(65, 175, 161, 255);
    peerColors[7] = Color(104, 181, 108, 255);
    for (int i = 0; i < 8; ++i)
        peerColorsDark[i] = peerColors[i].darker(120);
}

}  // namespace crv::gui
