#pragma once
// The host layer: every operation the program needs from the operating system
// and the desktop. One implementation file per platform; everything here speaks
// UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/records.h"  // VulkanDeviceFacts

// ---- Time, files, folders -------------------------------------------------

struct HostTime {
    int hour;
    int minute;
    int second;
};
HostTime host_time_of_day();

// True for any existing file or folder.
bool host_path_exists(const char* path);

// What tells one version of a file from the next without reading it.
struct HostFileStamp {
    uint64_t size;
    int64_t modified;  // last write, in nanoseconds since 1970 (UTC)
};
// False when the file or folder cannot be looked at.
bool host_file_stamp(const char* path, HostFileStamp* stamp);

// Opens a file with a C stdio mode ("r", "w", "a", "rb", ...). Text modes give
// CR LF on disk where the platform does that.
FILE* host_fopen(const char* path, const char* mode);
bool host_seek64(FILE* file, int64_t offset, int whence);
int64_t host_tell64(FILE* file);

// Cuts an open file back to size bytes, as after an append that failed midway.
bool host_truncate_file(FILE* file, int64_t size);

// Replaces target by source in one step (both in the same folder).
bool host_replace_file(const char* source, const char* target);
bool host_remove_file(const char* path);

// Creates one folder level. An existing folder is no error.
bool host_create_folder(const char* path);

// The folder that holds the emulator's user folder "PCSX2": the Documents
// folder on Windows; on Linux $XDG_CONFIG_HOME when it is absolute (a relative
// one is ignored, as the XDG rules ask), else ~/.config.
bool host_documents_folder(char* out, size_t cap);

char host_path_separator();

// Absolute form of a path against the working directory; the file need not exist.
bool host_full_path(const char* path, char* out, size_t cap);

// Absolute form of an existing path with symbolic links resolved, where the
// platform has them: the folder a program really runs from.
bool host_resolved_path(const char* path, char* out, size_t cap);

// Whether a path names its place without the working directory.
bool host_path_is_absolute(const char* path);

// The host's error number for a path too long for the buffer meant to hold it.
uint32_t host_error_path_too_long();

// Looks a bare executable name up the host's standard way.
bool host_find_executable(const char* name, char* out, size_t cap);

// ---- Folders and the places players keep files ----------------------------

enum class HostEntryKind : uint8_t { File, Folder, Other };

// One entry of a folder, as the listing found it.
struct HostFolderEntry {
    const char* name;    // UTF-8; valid only during the visit
    HostEntryKind kind;  // what the entry names, through a link: Other for a FIFO, a
                         // device, a socket or a broken link
    bool link;           // a symbolic link (POSIX), a reparse point (Windows)
    bool hidden;         // a dot name (POSIX); hidden or system attributes (Windows)
    bool placeholder;    // a cloud file whose data is elsewhere (recall on access,
                         // offline): list it, never open it
    uint64_t volume;     // device or volume of what the entry names; 0 unknown
    uint64_t id;         // inode or file index of what the entry names; 0 unknown
};

// Visits every entry of a folder but "." and "..", in the host's order, until
// visit returns false. False when the folder cannot be opened. Never raises a
// "no disk" box.
bool host_list_folder(const char* path, bool (*visit)(void* context, const HostFolderEntry& entry),
                      void* context);

// What the file system holding a folder is.
struct HostFolderFacts {
    uint64_t volume;  // numbered as HostFolderEntry::volume
    uint64_t id;      // the folder's own id, as HostFolderEntry::id
    bool pseudo;      // proc, sysfs, devices and the like: no player's files there
    bool remote;      // a network or FUSE file system (gvfs among them): slow to walk
};
bool host_folder_facts(const char* path, HostFolderFacts* facts);

enum class HostKnownFolder { Home, Documents, Downloads };
// The folder as the platform names it for the user (Windows: the shell's known
// folders, which the user may have moved; Linux: $HOME, and the XDG user
// folders below it). False when it cannot be named or does not fit.
bool host_known_folder(HostKnownFolder which, char* out, size_t cap);

// The roots of the fixed drives ("C:\"), in letter order, at most cap of them;
// never a remote, optical or removable drive. 0 where there are no drive letters.
int host_fixed_drives(char (*roots)[4], int cap);

// An environment variable's value, whole; false when unset or too long.
bool host_environment(const char* name, char* out, size_t cap);

// The user's login name: $USER, else the account's own (POSIX); %USERNAME%
// (Windows). False when none fits.
bool host_user_name(char* out, size_t cap);

// Whether path names a regular file whose data is on this machine: never a
// folder, a FIFO, a device, a socket or a cloud placeholder, which an open
// could block on or download.
bool host_regular_file(const char* path);

// Whether path names a regular file the host can start as a program.
bool host_executable_file(const char* path);

// Whether path is a symbolic link, whatever it points to (also nothing).
bool host_link_exists(const char* path);

// ---- Dialogs ----------------------------------------------------------------

enum class HostBoxKind { Warning, Error, Question };

// Modal box without owner. Returns true only when a question was answered Yes;
// OK boxes return false.
bool host_message_box(HostBoxKind kind, const char* title, const char* text);

struct HostFileFilter {
    const char* label;
    const char* patterns;  // ";"-separated, as "pcsx2*.exe;*.exe"
};

// Option bits of the open-file dialog, with the values of the Win32 dialog.
enum : uint32_t {
    kFileDialogHideReadOnly = 0x00000004,
    kFileDialogNoChangeDir = 0x00000008,
    kFileDialogEnableHook = 0x00000020,
    kFileDialogPathMustExist = 0x00000800,
    kFileDialogFileMustExist = 0x00001000,
    kFileDialogExplorer = 0x00080000,
    kFileDialogDontAddToRecent = 0x02000000,
};

struct HostFileDialog {
    uint64_t owner;  // native window id of the owner, 0 for none
    const char* title;
    const HostFileFilter* filters;
    int filter_count;
    const char* initial_name;  // may be null
    uint32_t options;
};

// Modal open-file dialog. True with a non-empty path in out; false when
// cancelled or when the chosen path does not fit out (never cut), out then
// left as it was.
bool host_open_file_dialog(const HostFileDialog& dialog, char* out, size_t cap);

// Whether host_open_file_dialog can show anything here. Linux needs zenity or
// kdialog; Windows always has its common dialog. A test's dialog double counts.
bool host_file_dialog_available();

// Tests replace the modal operations so that nothing blocks; null restores them.
struct HostDialogDouble {
    bool (*message_box)(HostBoxKind kind, const char* title, const char* text);
    bool (*open_file_dialog)(const HostFileDialog& dialog, char* out, size_t cap);
};
void host_set_dialog_double(const HostDialogDouble* dialogs);

// ---- Processes and threads -------------------------------------------------

struct HostProcess {
    uint32_t pid;
    uint64_t handle;  // process handle where the platform has one
    uint64_t thread;  // primary thread handle where the platform has one
};

// Starts a program. Hosts that take one command line use command_line; hosts
// that take an argument vector use argv (null-terminated). Both carry the same
// tokens. On failure *error holds the host's error number.
bool host_start_process(const char* command_line, const char* const* argv, HostProcess* process,
                        uint32_t* error);

// Waits without limit, then returns the exit code (128 + signal for a signal
// death where signals exist, 0 when none is known) and releases the handles.
uint32_t host_wait_process(HostProcess* process);

// A program whose standard output comes back through a pipe, read without
// ever waiting longer than asked; its standard input is empty and it inherits
// nothing else of ours but standard error.
struct HostOutputProcess {
    uint32_t pid;
    uint64_t handle;  // process handle where the platform has one
    uint64_t output;  // our end of the pipe; 0 when closed
};
bool host_start_output_process(const char* command_line, const char* const* argv, HostOutputProcess* process,
                               uint32_t* error);
// Waits at most wait_ms for output, then reads what is there into out.
// Returns the bytes read, 0 when none came in time, -1 once the output has
// ended (the program closed it or ended).
int host_read_process_output(HostOutputProcess* process, char* out, size_t cap, int wait_ms);
// Ends the program first when kill is set (or it may outlive us), waits for
// it and releases everything. Its exit code as host_wait_process gives it.
uint32_t host_end_output_process(HostOutputProcess* process, bool kill);

// The folder of the running program's own file (symbolic links resolved),
// whatever the working folder.
bool host_own_program_folder(char* out, size_t cap);

// Runs fn(arg) on a detached thread.
bool host_start_thread(void (*fn)(uint32_t), uint32_t arg);

void host_pause_ms(int milliseconds);

// ---- Top-level windows of the desktop ---------------------------------------

using HostWindow = uint64_t;

// Visits every top-level window until visit returns false. Without a desktop
// connection no window is visited.
void host_enum_windows(bool (*visit)(HostWindow window, void* context), void* context);
uint32_t host_window_process_id(HostWindow window);
bool host_window_visible(HostWindow window);
// Title in UTF-8, cut to fit; "" when it has none.
void host_window_title(HostWindow window, char* out, size_t cap);
bool host_set_window_title(HostWindow window, const char* title);
// The window's class, cut to fit; "" when it has none. X11: the class part of
// WM_CLASS (the instance name when there is no class part); Win32: the name of
// its window class.
void host_window_class(HostWindow window, char* out, size_t cap);

// A thread of its own that calls changed(context) at its start and again after
// every change that may concern the window it follows: a top-level window that
// comes, goes, shows or hides, and a change of the followed window's title (on
// Win32: of any window of process_id; 0 watches every process). changed
// returns the window it follows, 0 while it has none; until it has one it is
// also called every poll_ms, since not every desktop tells of each window that
// becomes visible. On Win32 it is called every poll_ms while it follows one
// too, since Wine tells nothing of other processes' windows. Windows of other
// processes may vanish at any moment: the window queries above are safe
// against that on any thread.
struct HostWindowWatch {
    uint64_t handle;  // 0: not running
};
bool host_start_window_watch(uint32_t process_id, int poll_ms, HostWindow (*changed)(void* context), void* context,
                             HostWindowWatch* watch);
// Tells the watch to stop and returns once its thread is done with it (ended;
// on Linux, parked for the next watch), so changed is never called again.
// Harmless on a watch that is not running.
void host_stop_window_watch(HostWindowWatch* watch);

// ---- The launcher's own window ---------------------------------------------------

struct SDL_Window;
// Takes an SDL window off the screen at once; SDL still owns and destroys it.
// SDL's own hiding (and so its destroy) of a full-screen window on X11 first
// leaves full screen and waits up to 100 ms for the window manager to resize
// it, which gamescope never does. False where there is nothing to gain
// (Win32, a desktop SDL does not reach over X11): SDL's destroy is left as is.
bool host_withdraw_sdl_window(SDL_Window* window);

// ---- Graphics drivers -----------------------------------------------------------

// These run only in the graphics look's child process, which alone
// links them (zeltor_host_graphics), never in the launcher's.

// The first device the Vulkan loader (libvulkan.so.1, vulkan-1.dll; loaded for
// the call, never linked) reports, its name as the driver gave it (perhaps
// without an end). False without a loader, an instance or a device.
bool host_first_vulkan_device(VulkanDeviceFacts* device);

// Whether d3d12.dll loads and makes a device on the default adapter at feature
// level 11_0. False where there is no Direct3D 12.
bool host_direct3d12_available();

// Writes the bytes as they are to standard output and closes it.
bool host_write_answer(const char* data, size_t size);

// First thing in the child: a driver's crash ends it quietly, without the
// system's crash dialog or debugger (Windows), and it ends with the program
// that started it, whatever becomes of that one (Linux).
void host_begin_graphics_look();
