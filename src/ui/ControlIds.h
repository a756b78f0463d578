#pragma once
// Identifiers of the main window's controls and menu commands: the window's own, which
// the jobs never see.

namespace tavlik {

enum ControlId : int {
    IDC_EXIT = 1,
    IDC_PROGRAM_PATH = 1000,
    IDC_LOAD_PROGRAM = 1001,
    IDC_LOAD_EEPROM = 1002,
    IDC_EEPROM_PATH = 1003,
    IDC_LOG = 1004,
    IDC_LINK_TEST = 1005,
    IDC_READ_VERSION = 1006,
    IDC_WRITE_PROGRAM = 1007,
    IDC_VERIFY_PROGRAM = 1008,
    IDC_WRITE_EEPROM = 1009,
    IDC_VERIFY_EEPROM = 1010,
    IDC_PROGRESS = 1011,
    IDC_PERCENT = 1012,
    IDC_TEST_BUFFER = 1013,
    IDC_TEST_FLASH = 1014,
    IDC_TEST_EEPROM = 1015,
    IDC_START = 1016,
    IDC_READ_FUSES = 1017,
    IDC_WRITE_LOCK = 1018,
    IDC_BLB01 = 1019,
    IDC_BLB02 = 1020,
    IDC_BLB11 = 1021,
    IDC_BLB12 = 1022,
    IDC_READ_EEPROM = 1023,
    IDC_CLEAR_LOG = 1024,
    IDC_READ_PROGRAM = 1025,
};

// The lock-bit check boxes in the order BLB01, BLB02, BLB11, BLB12.
inline constexpr int kLockBoxIds[] = {IDC_BLB01, IDC_BLB02, IDC_BLB11, IDC_BLB12};

enum CommandId : int {
    ID_MENU_ABOUT = 32771,
    ID_MENU_SETCOM = 32772,
    ID_MENU_MODE = 32773,          // the "Режим" menu itself
    ID_MENU_FAST_LINK = 32774,     // check item: fast link timing
    ID_MENU_FILE_PAGES_ONLY = 32775, // check item: only the program file's pages
    ID_MENU_REMEMBER_FILES = 32776,     // check item: load the last files again at start
    ID_MENU_FOLLOW_LOG = 32777,         // check item: keep the log at its newest line
    ID_MENU_VERIFY_AFTER_WRITE = 32778, // check item: verify after every write
    ID_MENU_RESET_BEFORE_JOB = 32779,   // check item: pulse DTR and RTS before each job
    ID_MENU_REMOTE_PORT = 32780,        // asks for an rfc2217:// port for the port list
    ID_MENU_LANGUAGE = 32781,           // the language menu itself
    ID_MENU_RUSSIAN = 32782,
    ID_MENU_ENGLISH = 32783,
    ID_MENU_LOADER = 32784,             // the loader menu itself
    ID_MENU_LOADER_CLASSIC = 32785,     // radio items: the loader the jobs speak
    ID_MENU_LOADER_ARDUINO = 32786,
    ID_MENU_LOADER_WIRING = 32787,
    ID_MENU_KEEP_REPORTS = 32788,       // check item: device reports stay in the log
    ID_MENU_SETCOM_CURRENT = 32789,     // check item: "SetCom" opens on the current port
    ID_MENU_SAVE_LOG = 32790,           // the log panel's menu: the log into a file
    ID_MENU_COPY_LOG = 32791,           // the log panel's menu: the whole log to the clipboard
    ID_MENU_LOADER_AUTO = 32800,
    IDM_ABOUTBOX = 16,
};

} // namespace tavlik
