#pragma once
// Every command number, option bit and status bit of the protocol, each under one name. The command
// is the low byte of the command word (kCommandMask); the option bits lie above it. The numbers from
// 0x77 on, and 0x23, are the program's own: plain IPMSG clients neither send nor understand them.
#include "platform/win_types.h"

constexpr DWORD kCommandMask = 0xFF;

// Presence and the host list.
constexpr DWORD kCommandNoOperation = 0x00;     // nothing: keeps a route or a mapping open
constexpr DWORD kCommandBrEntry = 0x01;         // a user came online (broadcast)
constexpr DWORD kCommandBrExit = 0x02;          // a user went offline (broadcast)
constexpr DWORD kCommandAnsEntry = 0x03;        // the answer to an entry: the answerer is online
constexpr DWORD kCommandBrAbsence = 0x04;       // a user changed its name or its absence (broadcast)
constexpr DWORD kCommandBrIsGetList = 0x10;     // who serves the host list? (broadcast)
constexpr DWORD kCommandOkGetList = 0x11;       // this side serves the host list
constexpr DWORD kCommandGetList = 0x12;         // send me the host list
constexpr DWORD kCommandAnsList = 0x13;         // a part of the host list
constexpr DWORD kCommandBrIsGetList2 = 0x18;    // who serves the host list? (the form this program asks in)
constexpr DWORD kCommandVisibilityList = 0x75;  // the groups that an invisible user stays visible to

// Messages and their answers.
constexpr DWORD kCommandSendMsg = 0x20;          // a chat message
constexpr DWORD kCommandRecvMsg = 0x21;          // the receipt of a message; the body is its packet number
constexpr DWORD kCommandGroupMessage = 0x23;     // a message to a group room (multicast)
constexpr DWORD kCommandReadMessage = 0x30;      // a sealed message was opened; the body is its packet number
constexpr DWORD kCommandDelMsg = 0x31;           // a sealed message was thrown away unopened
constexpr DWORD kCommandAnsReadMsg = 0x32;       // the answer to a read notice
constexpr DWORD kCommandGetInfo = 0x40;          // what program do you run?
constexpr DWORD kCommandSendInfo = 0x41;         // the program's version text
constexpr DWORD kCommandGetAbsenceInfo = 0x50;   // what is your absence text?
constexpr DWORD kCommandSendAbsenceInfo = 0x51;  // the absence text
constexpr DWORD kCommandMessageWithCheck = kCommandSendMsg | 0x100;  // a message that asks for a receipt

// Files over TCP, and the release of offered files.
constexpr DWORD kCommandGetFileData = 0x60;  // a file's data (TCP)
constexpr DWORD kCommandReleaseFiles =
    0x61;                                    // the offered files are not wanted; the body is the share number
constexpr DWORD kCommandGetDirFiles = 0x62;  // a folder's files (TCP)

// Key exchange.
constexpr DWORD kCommandGetPubKey = 0x72;  // send me your public key
constexpr DWORD kCommandAnsPubKey = 0x73;  // a public key

// Between two of the program's own: personal texts, pictures and typing.
constexpr DWORD kCommandGetPersonalText = 0x77;       // send me your personal text
constexpr DWORD kCommandAnsPersonalText = 0x78;       // a personal text
constexpr DWORD kCommandTyping = 0x79;                // the peer is typing (with kOptionDrawing: drawing)
constexpr DWORD kCommandStoppedTyping = 0x7a;         // the peer stopped typing
constexpr DWORD kCommandGetHeadPicture = 0x7b;        // send me your head picture
constexpr DWORD kCommandHeadPictureChunk = 0x7c;      // a chunk of a head picture
constexpr DWORD kCommandGetPersonalPicture = 0x7d;    // send me your personal picture
constexpr DWORD kCommandPersonalPictureChunk = 0x7e;  // a chunk of a personal picture

// File shares.
constexpr DWORD kCommandGetShareList = 0x90;              // the share listing, asked without a password
constexpr DWORD kCommandAnsShareList = 0x91;              // the share listing, or an error text
constexpr DWORD kCommandGetShareListWithPassword = 0x92;  // the share listing, with the scrambled password
constexpr DWORD kCommandGetSharedFiles = 0x93;            // a download request for shared files
constexpr DWORD kCommandProbePublicShares = 0x94;         // who shares without a password? (broadcast)
constexpr DWORD kCommandAnsPublicShares = 0x95;           // the share listing, to a probe
constexpr DWORD kCommandGetFolderListing = 0x96;          // a shared folder's listing
constexpr DWORD kCommandGetFolderFiles = 0x97;  // a download request for files inside a shared folder
constexpr DWORD kCommandGetFolderListingWithFiles = 0x98;  // a shared folder's listing with its files
constexpr DWORD kCommandAnsFolderListing = 0x99;           // a folder listing

// Voice chat negotiation.
constexpr DWORD kCommandVoiceRequest = 0xa0;        // caller: voice chat?
constexpr DWORD kCommandVoiceDelivered = 0xa1;      // callee: the request arrived
constexpr DWORD kCommandVoiceAccepted = 0xa2;       // callee: accepted, its voice runs
constexpr DWORD kCommandVoiceRefused = 0xa3;        // callee: refused
constexpr DWORD kCommandVoiceEnded = 0xa4;          // either side ended the voice chat
constexpr DWORD kCommandVoiceCancelled = 0xa5;      // either side cancelled the voice chat
constexpr DWORD kCommandVoiceBusy = 0xa6;           // callee: busy
constexpr DWORD kCommandVoiceNoDevice = 0xa7;       // callee: no sound device
constexpr DWORD kCommandVoiceNoLongerWaits = 0xa8;  // caller: no longer waits (to a late acceptance)

// Remote assistance and remote control negotiation.
constexpr DWORD kCommandAssistRequest = 0xb0;     // asker: assist me?
constexpr DWORD kCommandAssistAgreed = 0xb1;      // viewer: agreed
constexpr DWORD kCommandAssistRefused = 0xb2;     // viewer: refused
constexpr DWORD kCommandAssistConfirmed = 0xb3;   // asker: confirmed, its server runs
constexpr DWORD kCommandAssistCancelled = 0xb4;   // asker: cancelled
constexpr DWORD kCommandControlOffer = 0xb5;      // asker: take control?
constexpr DWORD kCommandControlAgreed = 0xb6;     // viewer: takes control
constexpr DWORD kCommandControlRefused = 0xb7;    // viewer: refuses control
constexpr DWORD kCommandControlGranted = 0xb8;    // asker: control granted
constexpr DWORD kCommandControlWithdrawn = 0xb9;  // asker: control withdrawn or not granted
constexpr DWORD kCommandAssistDelivered = 0xba;   // viewer: the request arrived
constexpr DWORD kCommandAssistBusy = 0xbb;        // viewer: busy
constexpr DWORD kCommandControlDelivered = 0xbc;  // viewer: the control request arrived

// Pictures in messages, the program's own files, group rooms and shakes.
constexpr DWORD kCommandPictureChunk = 0xc0;        // a chunk of a picture in a message
constexpr DWORD kCommandPictureChunkAck = 0xc1;     // a picture chunk arrived
constexpr DWORD kCommandGetProgram = 0xc3;          // send me the program
constexpr DWORD kCommandGetGdiPlus = 0xc4;          // send me GdiPlus.dll
constexpr DWORD kCommandGroupInvite = 0xc5;         // an invitation to a group room
constexpr DWORD kCommandGroupMemberJoined = 0xc6;   // a member joined a group room
constexpr DWORD kCommandGroupMemberRemoved = 0xc7;  // the receiver is removed from a group room
constexpr DWORD kCommandGroupMemberLeft = 0xc8;     // a member left a group room
constexpr DWORD kCommandGroupInfo = 0xc9;           // a group room's whole record (the newer copy wins)
constexpr DWORD kCommandGroupListQuery = 0xca;      // the sender's group rooms; answer with yours
constexpr DWORD kCommandGroupListAnswer = 0xcb;     // the answerer's group rooms
constexpr DWORD kCommandShake = 0xd1;               // a shake of the peer's chat window
constexpr DWORD kCommandShakeDelivered = 0xd2;      // the shake arrived
constexpr DWORD kCommandTypingQuery = 0xd3;         // are you still typing?
constexpr DWORD kCommandFilesWithdrawn = 0xd4;      // the sender withdrew its offer; the body is its packet number

// The status word of every header: the user's StatusValue, kept per buddy in its record. A set bit
// turns a feature off, except kStatusInvisible and kStatusAbsent.
constexpr DWORD kStatusNoEntryNotice = 0x01;      // others are not told when the user comes online
constexpr DWORD kStatusNoExitNotice = 0x02;       // others are not told when the user goes offline
constexpr DWORD kStatusRefusesAssistance = 0x04;  // no remote-assistance requests
constexpr DWORD kStatusRefusesVoice = 0x08;       // no voice-chat requests
constexpr DWORD kStatusRefusesPictures = 0x10;    // no emoticons or pictures from others
constexpr DWORD kStatusRefusesGroupAdd = 0x20;    // not to be added to group rooms
constexpr DWORD kStatusInvisible = 0x40;          // the user is invisible
constexpr DWORD kStatusFaceCodes = 0x80;          // always set by this program: emoticons travel as their codes
constexpr DWORD kStatusAbsent = 0x100;            // in a buddy's record: the buddy is away

// Option bits.
constexpr DWORD kOptionAbsence = 0x100;    // on presence commands: the sender is away
constexpr DWORD kOptionSendCheck = 0x100;  // on messages: a receipt is asked for (the same bit)
constexpr DWORD kOptionSealed = 0x200;
constexpr DWORD kOptionBroadcast = 0x400;  // sent to everyone, not to one peer
constexpr DWORD kOptionMultiRecipient = 0x800;
constexpr DWORD kOptionNoPictureAck = 0x800;  // on a picture chunk (the same bit): no acknowledgement wanted
constexpr DWORD kOptionAutoReturn = 0x2000;  // an automatic answer: never answered automatically again
constexpr DWORD kOptionRetry = 0x4000;       // sent again after no answer
constexpr DWORD kOptionDialUp = 0x10000;
constexpr DWORD kOptionNoLog = 0x20000;      // not written to the chat log
constexpr DWORD kOptionNoAddList = 0x80000;  // the receiver is not to list the sender
constexpr DWORD kOptionReadCheck = 0x100000;
constexpr DWORD kOptionSealedReadCheck = kOptionSealed | kOptionReadCheck;
// IPMSG_FILEATTACHOPT (packet.h): on the program's own commands the extension is raw bytes.
constexpr DWORD kOptionEncrypted = 0x400000;
// From plain IPMSG clients: this packet's texts are UTF-8, and (on presence) the sender writes UTF-8.
constexpr DWORD kOptionUtf8 = 0x800000;
constexpr DWORD kOptionCapableUtf8 = 0x1000000;
// On a typing notice (the same bit): the peer draws on its doodle board.
constexpr DWORD kOptionDrawing = 0x1000000;
constexpr DWORD kOptionPlainClientsOnly = 0x2000000;     // meant for plain IPMSG clients only
constexpr DWORD kOptionShowsWhileInvisible = 0x4000000;  // an invisible sender shows itself to the receiver
constexpr DWORD kOptionAutomatic = 0x8000000;            // sent by the program, not typed by the user
constexpr DWORD kOptionFromPlugin = 0x10000000;

// On the group commands the option bits only mark the kind; the low byte selects the handler.
constexpr DWORD kGroupRecordAttached = 0x200000;     // the extension is the 616-byte group record
constexpr DWORD kGroupMessageOption = 0x400000;      // a group message (the bit of kOptionEncrypted)
constexpr DWORD kGroupAdminInviteOption = 0x800000;  // an administrator's invitation (the bit of kOptionUtf8)
