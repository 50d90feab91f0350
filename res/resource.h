// Resource ids of Kimzu.exe.
#pragma once

#define IDI_KIMZU            128   // window and dialog icon
#define IDR_SKIN             129   // the main window's skin document (type "XML")
#define IDM_TRAY             191   // tray menu (never loaded)
#define IDD_UPDATE           2014  // update dialog
#define IDC_UPDATE_NOTES     2037  // the dialog's read-only text
#define IDC_UPDATE_SKIP      2038  // the dialog's box "do not remind me of this version"
#define IDS_APP_TITLE        1001  // main window title
#define IDS_APP_VERSION      1002  // this program's version text
#define ID_TRAY_SHOW         32822 // tray menu: show the window
#define ID_TRAY_SETTINGS     32823 // tray menu: settings
