#pragma once
// Helpers shared by the game runner's test suites: environment variables set
// for one test, a stand-in for the two modal operations, the event log read
// back, the fake emulator's record, and a private X server.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "tests/support/posix_test.h"
#include "tests/support/wait_until.h"

// Answers the question box and the file dialog and remembers what they were
// shown, so nothing modal ever waits for a person.
struct ShownBox {
    HostBoxKind kind;
    std::string title;
    std::string text;
};
struct ShownDialog {
    uint64_t owner;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;
    std::string initial_name;
    uint32_t options;
};
struct DialogStandIn {
    bool answer_yes = false;
    bool pick = false;           // false: the dialog is cancelled
    std::string picked_path;     // returned when pick is true (may be "")
    bool host_file_dialog = false;  // leave the host's own file dialog (zenity, kdialog) in place
    std::vector<ShownBox> boxes;
    std::vector<ShownDialog> dialogs;
};
// Installs the stand-in (nullptr restores the real operations).
void install_dialog_stand_in(DialogStandIn* stand_in);

// The messages of zeltor_debug.log with their "[hh:mm:ss] " stamps taken off;
// a line without a well-formed stamp is kept whole, so a comparison shows it.
std::vector<std::string> log_messages(const std::string& path = "zeltor_debug.log");

// Whether one of those messages is exactly message.
bool log_holds(const std::string& path, const std::string& message);

// Every variable the stand-in emulator reads; tests clear them all first.
inline constexpr const char* kFakeEmulatorVariables[] = {
    "FAKE_EMULATOR_RECORD",      "FAKE_EMULATOR_WINDOW_MS", "FAKE_EMULATOR_TITLE",
    "FAKE_EMULATOR_DECOY",       "FAKE_EMULATOR_TITLE_AFTER_RENAME", "FAKE_EMULATOR_LINGER_MS",
    "FAKE_EMULATOR_LIFETIME_MS", "FAKE_EMULATOR_EXIT_CODE", "FAKE_EMULATOR_SIGNAL",
    "FAKE_EMULATOR_RETITLE_MS",  "FAKE_EMULATOR_RECREATE_MS", "FAKE_EMULATOR_PID",
    "FAKE_EMULATOR_CLASS",
};

// The fake emulator's record: "key=value" lines in order.
using Record = std::vector<std::pair<std::string, std::string>>;
Record read_record(const std::string& path);
std::vector<std::string> record_values(const Record& record, const std::string& key);
std::string record_value(const Record& record, const std::string& key);  // the last one, or ""

// Starts a program with the current environment, without a shell. 0 on failure.
pid_t spawn_program(const std::vector<std::string>& args);
// Waits up to timeout_ms; kills it (SIGKILL) past that. Returns the wait status
// or -1 when it had to be killed.
int wait_program(pid_t pid, int timeout_ms);

// A private Xvfb (optionally with openbox managing it) that dies with the test.
class XServer {
public:
    ~XServer() { stop(); }
    // Xvfb with a screen of width x height x depth, and openbox when asked.
    bool start(bool window_manager, const std::string& screen = "800x600x24");
    void stop();
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    pid_t server_ = 0;
    pid_t manager_ = 0;
    std::string display_;
};

// Sleeps this long, signals or not.
void pause_for_ms(int milliseconds);
