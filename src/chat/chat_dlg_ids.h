#pragma once
// The controls of the one-to-one chat window (dialog 141) by id; each control's object name is its id,
// which is how tests and the window's own look-ups find it.
#include "platform/win_types.h"

enum ChatDlgControl : UINT {
    kChatSend = 1024,
    kChatFaces = 1025,
    kChatFont = 1026,
    kChatCapture = 1027,
    kChatSendPicture = 1028,
    kChatRemoteAssist = 1029,
    kChatRequestControl = 1030,
    kChatShareFiles = 1031,
    kChatVoice = 1032,
    kChatCaptureOptions = 1033,
    kChatRecvList = 1034,
    kChatClose = 1035,
    kChatSendList = 1036,
    kChatSendCancel = 1037,
    kChatReceiveAll = 1038,
    kChatRejectAll = 1039,
    kChatStopTransfer = 1040,
    kChatProgress = 1041,
    kChatReceive = 1042,
    kChatRecvCancel = 1043,
    kChatRecvFolder = 1044,
    kChatRecvOpen = 1045,
    kChatRecvClose = 1046,
    kChatAddFile = 1047,
    kChatAddFolder = 1048,
    kChatMonitor = 1049,
    kChatReceivedList = 1050,
    kChatDoodleMode = 1051,
    kChatSendOptions = 1052,
    kChatSidePanel = 1053,
    kChatLogButton = 1082,
    kChatAllLogs = 1083,
    kChatShake = 1084,
    kChatMessageView = 1151,
    kChatInput = 1152,
    kChatDoodleLineStyle = 1182,
    kChatDoodleLineWidth = 1183,
    kChatDoodleFill = 1184,
    kChatDoodleImage = 1185,
    kChatPlugin = 1186,
    kChatPeerPicture = 1224,
    kChatTitleLink = 1245,
    kChatSideLink = 1274,
};

// Tooltip tools that are not controls: the send-file hint and the peer information.
constexpr UINT kSendFileHintTool = 98;
constexpr UINT kPeerInfoTool = 96;
