#include <QFile>
#include <QImage>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <utility>

#include "config/globalconfig.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"

namespace crv::gui {

using namespace icons;

namespace {

// Half away from zero.
int roundHalfAway(double v)
{
    return int(std::round(v));
}

struct PngRow {
    unsigned slot;
    const char* name;
};

// The colours of the recoloured SVG icons.
enum class Tint {
    None,
    IncomingBubble,
    OutgoingBubble,
    Accent,
    Black,
    White,
    Green,
    ClearGray,
    AccentOpaque
};

struct SvgRow {
    unsigned slot;
    const char* name;
    int size;
    bool fixedHeight;
    Tint tint;
    int mode;
};

// In slot order.
const PngRow kPngRows[] = {
    {kLogoGiphy, "logo_giphy"},
    {kTime1, "time_1"},
    {kTime2, "time_2"},
    {kTime4, "time_4"},
    {kGreenCheck1, "green_check_1"},
    {kDoubleGreenCheck1, "double_green_check_1"},
    {kWhiteCheck1, "white_check_1"},
    {kDoubleWhiteCheck2, "double_white_check_2"},
    {kStatusFail, "status_fail"},
    {kFullScreen, "full_screen"},
    {kCompactMode, "compact_mode"},
    {kCompactMode2, "compact_mode2"},
    {kMinimizeWindow, "minimize_window"},
    {kDoubleWindow, "double_window"},
    {kCloseWindow, "close_window"},
    {kCloseDialog, "close_dialog"},
    {kCloseBlue, "close_blue"},
    {kCloseWhite, "close_white"},
    {kCloseSmall, "close_small"},
    {kBookmarks, "bookmarks"},
    {kSearch, "search"},
    {kSearchClear, "search_clear"},
    {kCall, "call"},
    {kCallWhite, "call_white"},
    {kBcallLive, "bcall_live"},
    {kBcallDrop, "bcall_drop"},
    {kDoc, "doc"},
    {kCloseWhite2, "close_white"},
    {kDoc2, "doc"},
    {kCloseYellow, "close_yellow"},
    {kPlayWhite, "play_white"},
    {kPauseWhite, "pause_white"},
    {kPlayYellow, "play_yellow"},
    {kPauseYellow, "pause_yellow"},
    {kCat, "cat"},
    {kTimeGray, "time_gray"},
    {kSmileGray, "smile_gray"},
    {kFlowerGray, "flower_gray"},
    {kForkGray, "fork_gray"},
    {kRunnerGray, "runner_gray"},
    {kPlaneGray, "plane_gray"},
    {kBellGray, "bell_gray"},
    {kHeartGray, "heart_gray"},
    {kTimeBlue, "time_blue"},
    {kSmileBlue, "smile_blue"},
    {kFlowerBlue, "flower_blue"},
    {kForkBlue, "fork_blue"},
    {kRunnerBlue, "runner_blue"},
    {kPlaneBlue, "plane_blue"},
    {kBellBlue, "bell_blue"},
    {kHeartBlue, "heart_blue"},
    {kShadowCorner1, "shadow_corner_1"},
    {kShadowCorner2, "shadow_corner_2"},
    {kShadowCorner3, "shadow_corner_3"},
    {kShadowCorner4, "shadow_corner_4"},
    {kListCheck, "list_check"},
    {kListUncheck, "list_uncheck"},
    {kMediapreviewClose, "mediapreview_close"},
    {kMediapreviewNext, "mediapreview_next"},
    {kMediapreviewPrev, "mediapreview_prev"},
    {kGeoLocation, "geo_location"},
    {kGeoLocationOut, "geo_location_out"},
    {kGeoLocationPhoto, "geo_location_photo"},
    {kOpenChat, "open_chat"},
    {kOpenChatActive, "open_chat_active"},
    {kAttachItem, "attach_item"},
    {kAttachItemHover, "attach_item_hover"},
    {kAttachItemFile, "attach_item_file"},
    {kAttachItemCamera, "attach_item_camera"},
    {kAttachItemImage, "attach_item_image"},
    {kAttachItemScreenshot, "attach_item_screenshot"},
    {kAttachItemMminutes, "attach_item_mminutes"},
    {kAttachItemPresentation, "attach_item_presentation"},
    {kAttachItemReport, "attach_item_report"},
    {kAttachItemKpi, "attach_item_kpi"},
    {kEmojiButton, "emoji_button"},
    {kEmojiButtonHover, "emoji_button_hover"},
    {kForwardClear, "forward_clear"},
    {kSendmessage, "sendmessage"},
    {kToBottom, "to_bottom"},
    {kVoiceMessage, "voice_message"},
    {kVoiceMessageActive, "voice_message_active"},
    {kCallAcceptSm, "call_accept_sm"},
    {kCallDropSm, "call_drop_sm"},
    {kCallAudioOn, "call_audio_on"},
    {kCallAudioOff, "call_audio_off"},
    {kCallAudioOffActive, "call_audio_off_active"},
    {kCallVideoOn, "call_video_on"},
    {kCallVideoOff, "call_video_off"},
    {kCallVideoOffActive, "call_video_off_active"},
    {kCallScreen, "call_screen"},
    {kCallScreenActive, "call_screen_active"},
    {kCallDraw, "call_draw"},
    {kCallDrawActive, "call_draw_active"},
    {kCallGridlayout, "call_gridlayout"},
    {kCallGridlayoutActive, "call_gridlayout_active"},
    {kCallFullscreen, "call_fullscreen"},
    {kCallFullscreenActive, "call_fullscreen_active"},
    {kCallAcceptSm2, "call_accept_sm"},
    {kCallDropSm2, "call_drop_sm"},
    {kCallAudioOnSm, "call_audio_on_sm"},
    {kCallAudioOffSm, "call_audio_off_sm"},
    {kCallAudioOffSmBlack, "call_audio_off_sm_black"},
    {kCallVideoOnSm, "call_video_on_sm"},
    {kCallVideoOnSmBlack, "call_video_on_sm_black"},
    {kCallVideoOffSm, "call_video_off_sm"},
    {kCallRaiseHand, "call_raise_hand"},
    {kCallRaiseHandActive, "call_raise_hand_active"},
    {kCallRaiseHandSm, "call_raise_hand_sm"},
    {kCallRaiseHandActiveSm, "call_raise_hand_active_sm"},
    {kCallSpeaker, "call_speaker"},
    {kCallSpeakerSm, "call_speaker_sm"},
    {kCallSpeakerSmBlack, "call_speaker_sm_black"},
    {kCallParticipantJoined, "call_participant_joined"},
    {kCallParticipantLeft, "call_participant_left"},
    {kCallUnmuteAll, "call_unmute_all"},
    {kCallUnmuteAllOn, "call_unmute_all_on"},
    {kCallKickSmBlack, "call_kick_sm_black"},
    {kCallArrowLeft, "call_arrow_left"},
    {kCallArrowRight, "call_arrow_right"},
    {kCallBack, "call_back"},
    {kAddCallMember, "add_call_member"},
    {kCallMembersFold, "call_members_fold"},
    {kUpgradeCall, "upgrade_call"},
    {kCameraError, "camera_error"},
    {kPlace, "place"},
    {kBadgePublicContact, "badge_public_contact"},
    {kBadgeAdmin, "badge_admin"},
    {kBadgeGroup, "badge_group"},
    {kBadgeChannel, "badge_channel"},
    {kBadgeEmail, "badge_email"},
    {kBadgeSystemuser, "badge_systemuser"},
    {kBadgeAnonchat, "badge_anonchat"},
    {kBadgeBot, "badge_bot"},
    {kBadgeGroupWhite, "badge_group_white"},
    {kBadgeChannelWhite, "badge_channel_white"},
    {kBadgeEmailWhite, "badge_email_white"},
    {kBadgeSystemuserWhite, "badge_systemuser_white"},
    {kBadgeAnonchatWhite, "badge_anonchat_white"},
    {kBadgeBotWhite, "badge_bot_white"},
    {kPrevious, "previous"},
    {kNext, "next"},
    {kPlay, "play"},
    {kPause, "pause"},
    {kVolume, "volume"},
    {kVolumeOff, "volume_off"},
    {kRepeat, "repeat"},
    {kCloseSmallCutout, "close_small_cutout"},
    {kVolumeWhite, "volume_white"},
    {kVolumeOffWhite, "volume_off_white"},
    {kCheckboxMark, "checkbox_mark"},
    {kSyncDrafts, "sync_drafts"},
    {kSelectArea, "select_area"},
    {kDraw, "draw"},
    {kAddText, "add_text"},
    {kMaskArea, "mask_area"},
    {kUndo, "undo"},
    {kBusinessProfileEdit, "business_profile_edit"},
    {kBusinessAbout, "business_about"},
    {kBusinessCategory, "business_category"},
    {kBusinessContact, "business_contact"},
    {kBusinessPhone, "business_phone"},
    {kBusinessWebsite, "business_website"},
    {kBusinessEmail, "business_email"},
    {kBusinessLocation, "business_location"},
    {kBusinessHours, "business_hours"},
    {kBusinessHoursEdit, "business_hours_edit"},
    {kBusinessPhoto, "business_photo"},
    {kBusinessPhotos, "business_photos"},
    {kBusinessAddPhoto, "business_add_photo"},
    {kBusinessPrivacy, "business_privacy"},
    {kPlus, "plus"},
    {kMinus, "minus"},
    {kDropdown, "dropdown"},
    {kMultiline, "multiline"},
    {kCallStatusPending, "call_status_pending"},
    {kCallStatusMissed, "call_status_missed"},
    {kCallStatusIncoming, "call_status_incoming"},
    {kCallStatusOutgoing, "call_status_outgoing"},
    {kEmailConfirmed, "email_confirmed"},
};

// In load order: the sources of the mirrors first.
const SvgRow kSvgRows[] = {
    {kSvgBookmarksButton, "svg/bookmarks_button", 25, false, Tint::Green, 2},
    {kSvgActionsButton, "svg/actions_button", 25, false, Tint::Green, 2},
    {kSvgLockButton, "svg/lock_button", 25, false, Tint::Green, 2},
    {kSvgArrowBack, "svg/arrow_back", 25, false, Tint::Accent, 2},
    {kSvgBusinessProfile, "svg/business_profile", 18, false, Tint::Accent, 2},
    {kSvgArrowDown2, "svg/arrow_down", 30, false, Tint::OutgoingBubble, 2},
    {kSvgArrowDown, "svg/arrow_down", 30, false, Tint::IncomingBubble, 2},
    {kSvgCallSnapshotTake, "svg/call_snapshot_take", 30, false, Tint::Accent, 3},
    {kSvgCallSnapshotSave, "svg/call_snapshot_save", 30, false, Tint::Accent, 3},
    {kSvgCallSnapshotTake2, "svg/call_snapshot_take", 16, false, Tint::Black, 3},
    {kSvgBusinessChat, "svg/business_chat", 30, false, Tint::None, 0},
    {kSvgBusinessAudiocall, "svg/business_audiocall", 30, false, Tint::None, 0},
    {kSvgBusinessVideocall, "svg/business_videocall", 30, false, Tint::None, 0},
    {kSvgBusinessShare, "svg/business_share", 30, false, Tint::None, 0},
    {kSvgCopyBusinessInfo, "svg/copy_business_info", 15, false, Tint::None, 0},
    {kSvgBusinessAvailable, "svg/business_available", 15, false, Tint::None, 0},
    {kSvgBusinessAvailableFor, "svg/business_available_for", 15, false, Tint::None, 0},
    {kSvgBusinessAvailableAsBackup, "svg/business_available_as_backup", 15, false, Tint::None, 0},
    {kSvgBusinessUnavailable, "svg/business_unavailable", 15, false, Tint::None, 0},
    {kSvgAnonchatResume, "svg/anonchat_resume", 22, false, Tint::None, 0},
    {kSvgAnonchatSuspend, "svg/anonchat_suspend", 22, false, Tint::None, 0},
    {kSvgMenuHome, "svg/menu_home", 30, false, Tint::None, 0},
    {kSvgMenuMeetings, "svg/menu_meetings", 28, false, Tint::None, 0},
    {kSvgMenuChats, "svg/menu_chats", 28, false, Tint::None, 0},
    {kSvgMenuVisits, "svg/menu_visits", 24, false, Tint::None, 0},
    {kSvgMenuChannels, "svg/menu_channels", 28, false, Tint::None, 0},
    {kSvgMenuCalls, "svg/menu_calls", 28, false, Tint::None, 0},
    {kSvgMenuCommunities, "svg/menu_communities", 28, false, Tint::None, 0},
    {kSvgMenuContacts, "svg/menu_contacts", 28, false, Tint::None, 0},
    {kSvgMenuSettings, "svg/menu_settings", 28, false, Tint::None, 0},
    {kSvgMenuCalendar, "svg/menu_calendar", 28, false, Tint::None, 0},
    {kSvgHomescreenCalls, "svg/homescreen_calls", 65, false, Tint::None, 0},
    {kSvgHomescreenChannels, "svg/homescreen_channels", 65, false, Tint::None, 0},
    {kSvgHomescreenChats, "svg/homescreen_chats", 65, false, Tint::None, 0},
    {kSvgHomescreenCommunities, "svg/homescreen_communities", 65, false, Tint::None, 0},
    {kSvgHomescreenContacts, "svg/homescreen_contacts", 65, false, Tint::None, 0},
    {kSvgHomescreenMeetings, "svg/homescreen_meetings", 65, false, Tint::None, 0},
    {kSvgHomescreenSettings, "svg/homescreen_settings", 30, false, Tint::None, 0},
    {kSvgMeetingActionAddToCalendar, "svg/meeting_action_add_to_calendar", 22, false, Tint::None,
     0},
    {kSvgMeetingActionCancel, "svg/meeting_action_cancel", 22, false, Tint::None, 0},
    {kSvgMeetingActionCopyInvitation, "svg/meeting_action_copy_invitation", 22, false, Tint::None,
     0},
    {kSvgMeetingActionExport, "svg/meeting_action_export", 22, false, Tint::None, 0},
    {kSvgMeetingActionOpenChat, "svg/meeting_action_open_chat", 22, false, Tint::None, 0},
    {kSvgMeetingActionShareEmail, "svg/meeting_action_share_email", 22, false, Tint::None, 0},
    {kSvgMeetingActionShareOutlook, "svg/meeting_action_share_outlook", 22, false, Tint::None, 0},
    {kSvgThreeDots, "svg/three_dots", 18, false, Tint::None, 0},
    {kSvgArrowDropdownMenu, "svg/arrow_dropdown_menu", 12, false, Tint::None, 0},
    {kSvgArrowDropdownMenu2, "svg/arrow_dropdown_menu", 12, false, Tint::White, 2},
    {kSvgArrowRight, "svg/arrow_right", 12, false, Tint::None, 0},
    {kSvgArrowLeft, "svg/arrow_left", 12, false, Tint::None, 0},
    {kSvgUpcomingmeetingsScheduleNew, "svg/upcomingmeetings_schedule_new", 45, false, Tint::None,
     0},
    {kSvgMeetingsContextmenuNew, "svg/meetings_contextmenu_new", 22, false, Tint::None, 0},
    {kSvgMeetingsContextmenuSchedule, "svg/meetings_contextmenu_schedule", 22, false, Tint::None,
     0},
    {kSvgMeetingsContextmenuJoin, "svg/meetings_contextmenu_join", 20, false, Tint::None, 0},
    {kSvgMeetingSchedule, "svg/meeting_schedule", 25, true, Tint::None, 0},
    {kSvgMeetingStart, "svg/meeting_start", 25, true, Tint::None, 0},
    {kSvgMeetingJoin, "svg/meeting_join", 25, true, Tint::None, 0},
    {kSvgBadgeMeeting, "svg/badge_meeting", 14, false, Tint::None, 0},
    {kSvgBadgeInvitation, "svg/badge_invitation", 14, false, Tint::None, 0},
    {kSvgBadgeCancelled, "svg/badge_cancelled", 14, false, Tint::None, 0},
    {kSvgCallAccept, "svg/call_accept", 30, false, Tint::None, 0},
    {kSvgCallDrop, "svg/call_drop", 30, false, Tint::None, 0},
    {kSvgCallDrop2, "svg/call_drop2", 30, false, Tint::None, 0},
    {kSvgCallVideoOn30, "svg/call_video_on", 30, false, Tint::None, 0},
    {kSvgCallVideoOff30, "svg/call_video_off", 30, false, Tint::None, 0},
    {kSvgCallAudioOn30, "svg/call_audio_on", 30, false, Tint::None, 0},
    {kSvgCallAudioOff30, "svg/call_audio_off", 30, false, Tint::None, 0},
    {kSvgCallChat, "svg/call_chat", 30, false, Tint::None, 0},
    {kSvgCallScreencast, "svg/call_screencast", 30, false, Tint::None, 0},
    {kSvgCallScreencastActive30, "svg/call_screencast_active", 30, false, Tint::None, 0},
    {kSvgCallFullscreen, "svg/call_fullscreen", 24, false, Tint::None, 0},
    {kSvgCallGridView, "svg/call_grid_view", 24, false, Tint::None, 0},
    {kSvgCallWhiteboard, "svg/call_whiteboard", 24, false, Tint::None, 0},
    {kSvgCallUpgrade, "svg/call_upgrade", 30, false, Tint::None, 0},
    {kSvgCallBack, "svg/call_back", 20, false, Tint::None, 0},
    {kSvgCallParticipants, "svg/call_participants", 30, false, Tint::None, 0},
    {kSvgCallPatientRecord, "svg/call_patient_record", 24, false, Tint::None, 0},
    {kSvgCallRaiseHand, "svg/call_raise_hand", 30, false, Tint::None, 0},
    {kSvgCallRaiseHandActive30, "svg/call_raise_hand_active", 30, false, Tint::None, 0},
    {kSvgCallSpeaker22, "svg/call_speaker", 22, false, Tint::None, 0},
    {kSvgCallMuteall, "svg/call_muteall", 34, false, Tint::None, 0},
    {kSvgCallParticipantslistclose, "svg/call_participantslistclose", 10, false, Tint::None, 0},
    {kSvgCallParticipantssearch, "svg/call_participantssearch", 12, false, Tint::None, 0},
    {kSvgCallInvite, "svg/call_invite", 15, false, Tint::None, 0},
    {kSvgCallShareinvite, "svg/call_shareinvite", 15, false, Tint::None, 0},
    {kSvgCallMuteallSmall, "svg/call_muteall_small", 15, false, Tint::None, 0},
    {kSvgCallUnmuteallSmall, "svg/call_unmuteall_small", 16, false, Tint::None, 0},
    {kSvgCallVideoOn22, "svg/call_video_on", 22, false, Tint::None, 0},
    {kSvgCallVideoOff22, "svg/call_video_off", 22, false, Tint::None, 0},
    {kSvgCallAudioOn22, "svg/call_audio_on", 22, false, Tint::None, 0},
    {kSvgCallAudioOff22, "svg/call_audio_off", 22, false, Tint::None, 0},
    {kSvgCallAudioOff18, "svg/call_audio_off", 18, false, Tint::None, 0},
    {kSvgCallRaiseHandActive22, "svg/call_raise_hand_active", 22, false, Tint::None, 0},
    {kSvgCallSpeaker20, "svg/call_speaker", 20, false, Tint::None, 0},
    {kSvgCallScreencastActive22, "svg/call_screencast_active", 22, false, Tint::None, 0},
    {kSvgCallCreator, "svg/call_creator", 14, false, Tint::None, 0},
    {kSvgCallDots, "svg/call_dots", 24, false, Tint::None, 0},
    {kSvgCallSettings, "svg/call_settings", 24, false, Tint::None, 0},
    {kSvgArrowBack2, "svg/arrow_back", 25, false, Tint::White, 2},
    {kSvgMuteMic, "svg/mute_mic", 28, true, Tint::None, 0},
    {kSvgUnmuteMic, "svg/unmute_mic", 28, true, Tint::None, 0},
    {kSvgMuteCamera, "svg/mute_camera", 28, true, Tint::None, 0},
    {kSvgUnmuteCamera, "svg/unmute_camera", 28, true, Tint::None, 0},
    {kSvgAudioSettings, "svg/audio_settings", 28, true, Tint::None, 0},
    {kSvgAudioSettings2, "svg/audio_settings", 28, true, Tint::Accent, 3},
    {kSvgChatsActionNewgroup, "svg/chats_action_newgroup", 21, false, Tint::None, 0},
    {kSvgChatsActionNewanonymousgroup, "svg/chats_action_newanonymousgroup", 21, false, Tint::None,
     0},
    {kSvgChatsActionNewchannel, "svg/chats_action_newchannel", 19, false, Tint::None, 0},
    {kSvgRecentCallIncoming, "svg/recent_call_incoming", 14, false, Tint::None, 0},
    {kSvgRecentCallOutgoing, "svg/recent_call_outgoing", 14, false, Tint::None, 0},
    {kSvgRecentCallMissed, "svg/recent_call_missed", 14, false, Tint::None, 0},
    {kSvgLockClosed, "svg/lock_closed", 28, false, Tint::None, 0},
    {kSvgLockOpened, "svg/lock_opened", 28, false, Tint::None, 0},
    {kSvgTitlebarBack, "svg/titlebar_back", 20, false, Tint::None, 0},
    {kSvgMembers, "svg/members", 20, false, Tint::None, 0},
    {kSvgCopy, "svg/copy", 18, false, Tint::Accent, 3},
    {kSvgSearch, "svg/search", 25, false, Tint::ClearGray, 2},
    {kSvgSearch2, "svg/search", 25, false, Tint::AccentOpaque, 2},
    {kSvgAudioCall, "svg/audio_call", 22, false, Tint::None, 0},
    {kSvgVideoCall, "svg/video_call", 22, false, Tint::None, 0},
    {kSvgScreensharingCall, "svg/screensharing_call", 22, false, Tint::None, 0},
    {kSvgScheduledCall, "svg/scheduled_call", 22, false, Tint::None, 0},
    {kSvgConferenceCall, "svg/conference_call", 22, false, Tint::None, 0},
    {kSvgEraser, "svg/eraser", 18, false, Tint::None, 0},
    {kSvgStar18, "svg/star", 18, false, Tint::None, 0},
    {kSvgStar30, "svg/star", 30, false, Tint::None, 0},
    {kSvgFacebook, "svg/facebook", 30, false, Tint::None, 0},
    {kSvgInstagram, "svg/instagram", 30, false, Tint::None, 0},
    {kSvgWhatsapp, "svg/whatsapp", 30, false, Tint::None, 0},
    {kSvgTelegram, "svg/telegram", 30, false, Tint::None, 0},
    {kSvgTwitter, "svg/twitter", 30, false, Tint::None, 0},
    {kSvgLinkedin, "svg/linkedin", 30, false, Tint::None, 0},
    {kSvgYoutube, "svg/youtube", 30, false, Tint::None, 0},
    {kSvgQrCode, "svg/qr_code", 32, false, Tint::None, 0},
    {kSvgHalvionNotes, "svg/halvion_notes", 24, false, Tint::None, 0},
    {kSvgHalvionDiagnosis, "svg/halvion_diagnosis", 24, false, Tint::None, 0},
    {kSvgHalvionRadiology, "svg/halvion_radiology", 24, false, Tint::None, 0},
    {kSvgHalvionLabtests, "svg/halvion_labtests", 24, false, Tint::None, 0},
    {kSvgHalvionPrescription, "svg/halvion_prescription", 24, false, Tint::None, 0},
};

// Where the mirrors come in: after the first seven rows.
constexpr int kSvgRowsBeforeMirrors = 7;

Color tintColor(const Style& s, Tint tint)
{
    switch (tint) {
        case Tint::None:
            return Color();
        case Tint::IncomingBubble:
            return s.incomingBubble;
        case Tint::OutgoingBubble:
            return s.outgoingBubble;
        case Tint::Accent:
            return s.accent;
        case Tint::Black:
            return Color(Qt::black);
        case Tint::White:
            return Color(255, 255, 255, 255);
        case Tint::Green:
            return Color(45, 180, 103, 255);
        case Tint::ClearGray:
            return Color(167, 167, 167, 0);
        case Tint::AccentOpaque:
            return Color(46, 125, 106, 255);
    }
    return Color();
}

}  // namespace

void Style::setPixmap(unsigned int slot, RVPixmap* pixmap)
{
    delete pixmaps[slot];
    pixmaps[slot] = pixmap;
}

void Style::loadPixmaps()
{
    const int index = config::guiScaleIndex();
    const bool hiDpi = config::isHiDpi();
    const float ratio = config::devicePixelRatio();
    const QString pattern = index == 1 && !hiDpi ? QStringLiteral(":/icons/%0.png")
                                                 : QStringLiteral(":/icons/%0@2x.png");
    const bool shrink = index == 2 || index == 3;
    const float factor = index == 2 ? 0.625f : 0.75f;
    const float guiScale = index == 2 ? 1.25f : index == 3 ? 1.5f : index == 4 ? 2.0f : 1.0f;
    // On a high-density display every image is made at the display's own
    // density, so that its logical size is that of the GUI scale at any
    // ratio (1.25 as well as 2).
    const float svgScale = hiDpi ? guiScale * ratio : guiScale;
    // The 2x files hold two device pixels per logical pixel at 100 %.
    const double pngFactor = hiDpi ? double(guiScale) * double(ratio) / 2.0 : double(factor);
    pixmapLoad_ = {svgScale, hiDpi, ratio};

    setPixmap(kDoodle, new RVPixmap(QStringLiteral(":/images/bg.png"), false, 1.0f));

    for (const PngRow& row : kPngRows) {
        auto* pixmap = new RVPixmap(pattern.arg(QLatin1String(row.name)), hiDpi, ratio);
        if (hiDpi && pngFactor != 1.0 && !pixmap->isNull())
            pixmap->scaleToWidth(roundHalfAway(double(pixmap->pixelSize().width()) * pngFactor));
        else if (!hiDpi && shrink && !pixmap->isNull())
            pixmap->scaleToWidth(roundHalfAway(double(pixmap->width()) * pngFactor));
        setPixmap(row.slot, pixmap);
    }

    loadProductSvg(kLogoMain2, QStringLiteral("logo_main"), 64, Color());
    loadProductSvg(kLogoMain3, QStringLiteral("logo_main"), 64, Color());
    loadProductSvg(kLogoMain, QStringLiteral("logo_main"), 64, Color());
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    const bool bigSur =
        os.type() == QOperatingSystemVersion::MacOS && os >= QOperatingSystemVersion::MacOSBigSur;
    loadProductSvg(kLogoTray,
                   bigSur ? QStringLiteral("logo_tray_mac") : QStringLiteral("logo_tray_mac11"), 22,
                   Color());
    loadProductSvg(kLogoTrayMacSelected, QStringLiteral("logo_tray_mac_selected"), 22, Color());
    loadProductSvg(kLogoWhite, QStringLiteral("logo_white"), 28, Color());
    loadProductSvg(kLogoTitlebar, QStringLiteral("logo_titlebar"), 18, Color());
    loadProductSvg(kDoodle, QStringLiteral("doodle"), 350, Color());

    int row = 0;
    for (const SvgRow& r : kSvgRows) {
        loadSvgIcon(r.slot, QLatin1String(r.name), r.size, r.fixedHeight, tintColor(*this, r.tint),
                    r.mode);
        if (++row != kSvgRowsBeforeMirrors)
            continue;
        for (const auto& [from, to] : {std::pair{kSvgArrowDown, kArrowDownMirrored},
                                       std::pair{kSvgArrowDown2, kArrowDownMirroredOutgoing}}) {
            if (!pixmaps[from])
                continue;
            const QImage mirrored = pixmaps[from]->pixmap().toImage().mirrored(false, true);
            setPixmap(to, new RVPixmap(QPixmap::fromImage(mirrored), hiDpi, ratio));
        }
    }

    setPixmap(kShadow20, new RVPixmap(QStringLiteral(":/images/shadow20px.png"), false, 1.0f));
    const int shadowSize = index == 4 ? 16 : index == 3 ? 12 : index == 2 ? 10 : 8;
    setPixmap(kShadowByScale,
              new RVPixmap(QStringLiteral(":/images/shadow%1px.png").arg(shadowSize), false, 1.0f));

    const unsigned sources[] = {kAttachItemMminutes, kAttachItemPresentation, kAttachItemReport,
                                kAttachItemKpi, kAttachItemFile};
    const unsigned outgoing[] = {kAttachItemMminutesOutgoingInverse,
                                 kAttachItemPresentationOutgoingInverse,
                                 kAttachItemReportOutgoingInverse, kAttachItemKpiOutgoingInverse,
                                 kAttachItemFileOutgoingInverse};
    const unsigned incoming[] = {kAttachItemMminutesIncomingInverse,
                                 kAttachItemPresentationIncomingInverse,
                                 kAttachItemReportIncomingInverse, kAttachItemKpiIncomingInverse,
                                 kAttachItemFileIncomingInverse};
    for (int i = 0; i < 5; ++i)
        setPixmap(outgoing[i], new RVPixmap(alphaInverted(*pixmaps[sources[i]], outgoingBubble)));
    for (int i = 0; i < 5; ++i)
        setPixmap(incoming[i], new RVPixmap(alphaInverted(*pixmaps[sources[i]], incomingBubble)));
}

void Style::loadSvgIcon(unsigned int slot, const QString& name, int size, bool fixedHeight,
                        const Color& color, int mode)
{
    renderSvg(slot, QStringLiteral(":/icons/%0.svg").arg(name), size, fixedHeight, color, mode);
}

void Style::loadProductSvg(unsigned int slot, const QString& name, int size, const Color& color)
{
    renderSvg(slot, QStringLiteral(":/product/%0.svg").arg(name), size, false, color, 2);
}

void Style::renderSvg(unsigned int slot, const QString& path, int size, bool fixedHeight,
                      const Color& color, int mode)
{
    const float target = float(size) * pixmapLoad_.svgScale;
    // Read here rather than by the renderer, so that a missing file stays
    // silent.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray document = file.readAll();
    if (!color.isNull()) {
        QString text = QString::fromUtf8(document);
        const QString name = color->color.name();
        if (mode == 2) {
            text.replace(QLatin1String("#000000"), name);
            text.replace(QLatin1String("#000"), name);
        } else {
            text.replace(QLatin1String("#ffffff"), name);
            text.replace(QLatin1String("#fff"), name);
            text.replace(QLatin1String("#FFFFFF"), name);
            text.replace(QLatin1String("#FFF"), name);
        }
        document = text.toUtf8();
    }
    QSvgRenderer renderer;
    if (!renderer.load(document))
        return;
    const QRectF box = renderer.viewBoxF();
    const double ratio = box.width() / box.height();
    const int s = roundHalfAway(double(target));
    int w = 0;
    int h = 0;
    if (ratio > 1.0 && !fixedHeight) {
        w = s;
        h = int(double(s) / ratio);
    } else {
        w = int(ratio * double(s));
        h = s;
    }
    QPixmap pixmap(w, h);
    if (!pixmap.isNull()) {
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, w, h));
    }
    setPixmap(slot, new RVPixmap(pixmap, pixmapLoad_.hiDpi, pixmapLoad_.ratio));
}

RVPixmap Style::alphaInverted(const RVPixmap& source, const Color& color)
{
    const QImage image = source.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor base = color.isNull() ? QColor() : color->color;
    QImage out(image.size(), QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            QColor c = base;
            c.setAlpha(255 - qAlpha(image.pixel(x, y)));
            out.setPixel(x, y, c.rgba());
        }
    }
    return RVPixmap(QPixmap::fromImage(out), source.isHiDpi(), source.ratio());
}

}  // namespace crv::gui
