// The special folders behind the path macros and the list of storage cards, in the internal path
// form ("\" separators, UTF-16, no trailing separator). The environment variables MORLENTA_APP_PATH,
// MORLENTA_STATE_PATH and MORLENTA_DOCUMENTS replace the program's folder, the per-user state folder
// and the documents folder; they are read at first use (and again after reset_for_tests).
#pragma once

#include <string>
#include <vector>

namespace platform::folders {

// The running program's full file name, from /proc/self/exe; under MORLENTA_APP_PATH, that folder
// followed by the program's own file name.
std::wstring app_full_name();
// The folder of app_full_name().
std::wstring app_path();
// Where the program keeps what it writes for this user (settings, today's track, the logs): an
// installed program's own folder is not the user's to write. MORLENTA_STATE_PATH, else
// $XDG_STATE_HOME/morlenta (~/.local/state/morlenta).
std::wstring state_path();
// Creates the folder (internal form) with its parents, mode 0700 for those made here, and checks
// that a file can be created in it. Empty when it can; otherwise the system's reason (strerror).
std::wstring prepare_folder(const std::wstring& folder);
// MORLENTA_DOCUMENTS, else XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Documents.
std::wstring documents();
// The system's shared data, /usr/share.
std::wstring windows();
// The desktop's autostart folder, $XDG_CONFIG_HOME/autostart (~/.config/autostart).
std::wstring startup();
// The user's program menu entries, $XDG_DATA_HOME/applications (~/.local/share/applications).
std::wstring programs();
// The same folder as programs(): the desktop's menu has no level above its entries.
std::wstring start_menu();
// Where programs with a folder of their own are installed, /opt.
std::wstring program_files();

// Storage cards now present: MORLENTA_STORAGE_CARDS (colon-separated; set but empty means none),
// else the mount points directly under /media/$USER and /run/media/$USER, in mount order.
std::vector<std::wstring> storage_cards();

// Forgets the folders looked up so far, so a test can change the environment.
void reset_for_tests();

}  // namespace platform::folders
