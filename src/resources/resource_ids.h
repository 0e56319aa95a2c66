// Numbers of every resource, control and command of Velmora, shared by the resource scripts
// and the C++ code. Plain #defines only: windres reads this file through the C preprocessor and
// understands nothing else.
//
// Dialogs and the main menu exist in English and Russian. Only the English (base) number is
// named here; the Russian twin is base + RES_LANGUAGE_STEP, and the one to load is
// RES_FOR_LANGUAGE(base, languageIndex) with languageIndex 0 (English) or 1 (Russian).
// Resources that exist once (playback panel, splash, accelerators, icons, bitmap) are loaded
// by their number whatever the language.
#ifndef VELMORA_RESOURCE_IDS_H
#define VELMORA_RESOURCE_IDS_H

#define RES_LANGUAGE_STEP                     50
#define RES_RUSSIAN(base)                     ((base) + RES_LANGUAGE_STEP)
#define RES_FOR_LANGUAGE(base, languageIndex) ((languageIndex)*RES_LANGUAGE_STEP + (base))

// ---------------------------------------------------------------------------------------------
// Dialog templates (base numbers)

#define IDD_PAGE_ID3V1     1  // tab 0
#define IDD_PAGE_ID3V2     2  // tab 1
#define IDD_PAGE_MAKE_TAGS 3  // tab 2
#define IDD_PAGE_RENAME    4  // tab 4: the tab order differs from the resource order
#define IDD_PAGE_MPEG_INFO 5  // tab 5
#define IDD_PAGE_COPY_TAGS 6  // tab 3
#define IDD_ABOUT          7
#define IDD_COLUMNS        8
#define IDD_OPTIONS        9
#define IDD_PLAYBACK_PANEL 10  // one template for both languages: its buttons carry symbols
#define IDD_SOUND_SETUP    11
#define IDD_SPLASH         12  // English only: it is gone before the stored language is known

// ---------------------------------------------------------------------------------------------
// Menu, accelerators, raw data

#define IDR_MAIN_MENU     1  // Russian twin is 51
#define IDR_ACCELERATORS  1  // F5 -> CMD_UPDATE, Ctrl+A -> CMD_SELECT_ALL, Ctrl+Z -> CMD_UNDO,
                             // Ctrl+Y -> CMD_REDO
#define IDR_PLUGIN_INPUT  1  // RT_RCDATA: the scrambled input plug-in library
#define IDR_PLUGIN_OUTPUT 2  // RT_RCDATA: the scrambled output plug-in library

// ---------------------------------------------------------------------------------------------
// Icons and the bitmap

#define IDI_APP              1
// Folder tree images 0..11 are icons 2..13 in this order (image index = icon number - 2).
#define IDI_FOLDER_CLOSED    2
#define IDI_FOLDER_OPEN      3
#define IDI_NETWORK          4
#define IDI_GLOBE            5
#define IDI_DOMAIN           6
#define IDI_COMPUTER         7
#define IDI_DRIVE_FLOPPY     8
#define IDI_DRIVE_FIXED      9
#define IDI_DRIVE_CDROM      10
#define IDI_DRIVE_REMOTE     11
#define IDI_DRIVE_REMOVABLE  12
#define IDI_DRIVE_RAMDISK    13
#define IDI_FIRST_TREE_IMAGE IDI_FOLDER_CLOSED
#define IDI_LAST_TREE_IMAGE  IDI_DRIVE_RAMDISK
// Tab images 0..5 are icons 14..19 in tab order.
#define IDI_TAB_ID3V1        14
#define IDI_TAB_ID3V2        15
#define IDI_TAB_MAKE_TAGS    16
#define IDI_TAB_COPY_TAGS    17
#define IDI_TAB_RENAME       18
#define IDI_TAB_MPEG_INFO    19
#define IDI_FIRST_TAB_IMAGE  IDI_TAB_ID3V1
#define IDI_LAST_TAB_IMAGE   IDI_TAB_MPEG_INFO
// Playback panel buttons.
#define IDI_PLAY             20
#define IDI_STOP             21
#define IDI_PAUSE            22
// Path row buttons.
#define IDI_FAVOURITE_ADD    23
#define IDI_FAVOURITE_DELETE 24
#define IDI_SUBFOLDERS       25

#define IDB_ABOUT_PICTURE 1  // 67 x 100 pixels

// ---------------------------------------------------------------------------------------------
// Menu and accelerator commands (WM_COMMAND to the main window)

#define CMD_EXIT                101
#define CMD_ABOUT               102
#define CMD_OPTIONS             103
#define CMD_VIEW_STATUS_BAR     104
#define CMD_VIEW_PATH           105
#define CMD_COLUMNS             106
#define CMD_VIEW_GRID           107
#define CMD_VIEW_PLAYBACK_PANEL 108
#define CMD_SOUND_SETUP         109
#define CMD_OPEN                110
#define CMD_RENAME              111
#define CMD_DELETE              112
#define CMD_UPDATE              113
#define CMD_SELECT_ALL          114
#define CMD_INVERT_SELECTION    115
#define CMD_REMOVE_SELECTION    116
#define CMD_UNDO                117  // Edit > Undo: the last change to files taken back
#define CMD_REDO                118  // Edit > Redo: the change last taken back made again
// The language switch: the language index is the command minus CMD_LANGUAGE_ENGLISH.
#define CMD_LANGUAGE_ENGLISH    204
#define CMD_LANGUAGE_RUSSIAN    205
// Sent to the current page and the playback panel when the current row or folder changed.
#define CMD_REFRESH             900

// ---------------------------------------------------------------------------------------------
// Children of the main window

#define IDC_STATUS_BAR       0
#define IDC_FILE_LIST        501
#define IDC_FOLDER_TREE      502
#define IDC_PAGE_TABS        503
#define IDC_FAVOURITE_ADD    504  // also the command it sends
#define IDC_FAVOURITE_DELETE 505
#define IDC_SUBFOLDERS       506
#define IDC_PATH_BOX         (-1)  // 0xFFFF as a 16-bit identifier; its notifications are not acted on

// ---------------------------------------------------------------------------------------------
// ID3v1 page (dialog 1 / 51)

#define IDC_V1_TAG     1000
#define IDC_V1_TRACK   1001
#define IDC_V1_TITLE   1002
#define IDC_V1_ARTIST  1003
#define IDC_V1_ALBUM   1004
#define IDC_V1_YEAR    1005
#define IDC_V1_GENRE   1006
#define IDC_V1_COMMENT 1007
#define IDC_V1_RESTORE 1008
#define IDC_V1_SAVE    1009
#define IDC_V1_TRIM    1010

// ---------------------------------------------------------------------------------------------
// ID3v2 page (dialog 2 / 52)

#define IDC_V2_TAG         1050
#define IDC_V2_TRACK       1051
#define IDC_V2_TITLE       1052
#define IDC_V2_ARTIST      1053
#define IDC_V2_ALBUM       1054
#define IDC_V2_YEAR        1055
#define IDC_V2_GENRE       1056
#define IDC_V2_COMMENT     1057
#define IDC_V2_COMPOSER    1058
#define IDC_V2_ORIG_ARTIST 1059
#define IDC_V2_COPYRIGHT   1060
#define IDC_V2_URL         1061
#define IDC_V2_ENCODED_BY  1062
#define IDC_V2_RESTORE     1063
#define IDC_V2_SAVE        1064
#define IDC_V2_TRIM        1065
#define IDC_V2_REWRITE     1066
// The picture area beside the fields: the picture, the line under it, the picture's place
// among the file's pictures with its arrows, the three buttons, and the remove button's menu.
#define IDC_V2_PICTURE              1067
#define IDC_V2_PICTURE_INFO         1068
#define IDC_V2_PICTURE_POSITION     1069
#define IDC_V2_PICTURE_PREV         1070
#define IDC_V2_PICTURE_NEXT         1071
#define IDC_V2_PICTURE_ADD          1072
#define IDC_V2_PICTURE_EXPORT       1073
#define IDC_V2_PICTURE_REMOVE       1074
#define IDC_V2_PICTURE_REMOVE_SHOWN 1075
#define IDC_V2_PICTURE_REMOVE_ALL   1076

// ---------------------------------------------------------------------------------------------
// Make Tags page (dialog 3 / 53)

#define IDC_MAKE_MASK 1100
#define IDC_MAKE_HELP 1101
#define IDC_MAKE_RUN  1102

// ---------------------------------------------------------------------------------------------
// Rename Files page (dialog 4 / 54)

#define IDC_RENAME_MASK 1150
#define IDC_RENAME_HELP 1151
#define IDC_RENAME_RUN  1152

// ---------------------------------------------------------------------------------------------
// MPEG Info page (dialog 5 / 55); 1202..1204 are unused

#define IDC_INFO_SIZE        1200
#define IDC_INFO_LENGTH      1201
#define IDC_INFO_VERSION     1205
#define IDC_INFO_BITRATE     1206
#define IDC_INFO_SAMPLING    1207
#define IDC_INFO_CRC         1208
#define IDC_INFO_COPYRIGHTED 1209
#define IDC_INFO_ORIGINAL    1210
#define IDC_INFO_EMPHASIS    1211
#define IDC_INFO_PRIVATE     1212

// ---------------------------------------------------------------------------------------------
// Copy Tags page (dialog 6 / 56); shares 1250 and 1251 with the Columns dialog

#define IDC_COPY_FROM_V1    1250
#define IDC_COPY_TO_V1      1251
#define IDC_COPY_RUN        1252
#define IDC_COPY_TRACK      1253
#define IDC_COPY_TITLE      1254
#define IDC_COPY_ARTIST     1255
#define IDC_COPY_ALBUM      1256
#define IDC_COPY_YEAR       1257
#define IDC_COPY_GENRE      1258
#define IDC_COPY_COMMENT    1259
#define IDC_COPY_SELECT_ALL 1260

// ---------------------------------------------------------------------------------------------
// About box (dialog 7 / 57) and splash (dialog 12): both show icon 1 in control 1201

#define IDC_ABOUT_TEXT    1200
#define IDC_ABOUT_PICTURE 1201
#define IDC_SPLASH_ICON   1201

// ---------------------------------------------------------------------------------------------
// Columns dialog (dialog 8 / 58)

#define IDC_COLUMNS_MASK 1250
#define IDC_COLUMNS_HELP 1251

// ---------------------------------------------------------------------------------------------
// Options dialog (dialog 9 / 59)

#define IDC_OPT_COLOR_GRID    1300
#define IDC_OPT_COLOR_TEXT    1301
#define IDC_OPT_COLOR_SELECT  1302
#define IDC_OPT_COLOR_TEXTSEL 1303
#define IDC_OPT_SEL_BOLD      1304
#define IDC_OPT_SEL_ITALIC    1305
#define IDC_OPT_ENTER_PLAY    1306
#define IDC_OPT_ENTER_OPEN    1307
#define IDC_OPT_DBLCLK_PLAY   1308
#define IDC_OPT_DBLCLK_OPEN   1309
#define IDC_OPT_FIRST_SWATCH  IDC_OPT_COLOR_GRID
#define IDC_OPT_LAST_SWATCH   IDC_OPT_COLOR_TEXTSEL

// ---------------------------------------------------------------------------------------------
// Playback panel (dialog 10); 1350 and 1352 are also commands sent from the main window

#define IDC_PLAY          1350
#define IDC_PAUSE         1351
#define IDC_STOP          1352
#define IDC_PLAY_TIME     1353
#define IDC_PLAY_POSITION 1354

// ---------------------------------------------------------------------------------------------
// Sound setup dialog (dialog 11 / 61)

#define IDC_SND_VOLUME     1408
#define IDC_SND_BALANCE    1409
#define IDC_SND_PREAMP     1410
#define IDC_SND_EQ_ON      1411
#define IDC_SND_BAND_FIRST 1412  // band k (0..9) is IDC_SND_BAND_FIRST + k
#define IDC_SND_BAND_LAST  1421
#define IDC_SND_BAND_COUNT 10
#define IDC_SND_PRESETS    1422
#define IDC_SND_VALUE      1423
#define IDC_SND_REAL_TIME  1424

#endif  // VELMORA_RESOURCE_IDS_H
