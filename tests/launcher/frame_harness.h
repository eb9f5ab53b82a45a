#pragma once
// Drives the launcher's drawing functions in a Dear ImGui context without a
// window: font atlas built in memory, display size set, synthetic mouse input.
// The working directory is a fresh temporary folder (TempDirTest), so the
// settings files written by the panels can be read back.

#include <map>
#include <string>
#include <vector>

#include "launcher/launcher_state.h"
#include "tests/support/temp_dir.h"

struct ItemRect {
    ImVec2 min;
    ImVec2 max;
    ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
};

// One report of the panels, with what Dear ImGui showed of its window then.
struct DrawnItem {
    std::string name;
    ItemRect rect;
    float fontSize = 0.0f;
    ItemRect clip;            // the visible part of its window (or column)
    std::string window;
    bool scrolled = false;    // in a window, or below one, with a scroll bar
    std::string scrollWindow;
    ItemRect scrollClip;      // that window's visible part
    ItemRect scrollSpan;      // and its contents, all of it
};

struct Vertex {
    float x, y;
    ImU32 colour;
};

class LauncherFrameTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A context and a state as the launcher's start-up makes them, for a
    // display of width x height (the set-up's fonts when present).
    // with_fonts false: no font file, Dear ImGui's built-in font only.
    void open(int width, int height, bool with_fonts = true);
    void close();
    // The window takes a new size, seen by the launcher with the next frame.
    void resize(int width, int height);

    // One frame: NewFrame, the full launcher window, Render. Records every
    // item the panels report, the texts drawn, and the vertices.
    void frame();

    // Mouse input, each followed by one frame.
    void move_to(ImVec2 point);
    void move_to(const std::string& item);
    void press();
    void release();
    // Moves over the item, presses and releases: three frames.
    void click(const std::string& item);
    // Opens a combo and picks entry index of its popup.
    void choose(const std::string& combo, int index);

    // A game controller of SDL's own making (a virtual joystick of the game
    // controller kind), which the launcher's controller code opens and reads
    // as the program does a real one: every frame takes SDL's events first.
    // held: controls already down when it is plugged in. Unless told not to,
    // waits until a press counts as fresh.
    void attach_pad(uint32_t held = 0, bool settle = true);
    void detach_pad();
    // A control of the attached controller goes down or up; seen by the
    // launcher with the next frame.
    void pad_set(uint32_t control, bool down);
    // Down for one frame, then up for one.
    void pad_press(uint32_t control);
    // The left stick to x, y (each -32768 to 32767), for one frame.
    void pad_stick(int x, int y);
    // The navigation frame is drawn around the item (seen above it).
    bool framed(const std::string& name) const;

    // Frames, each taking the worker's finished jobs, until the open
    // browser's listing has come back (false after 30 s) ...
    bool browser_listed();
    // ... and until the worker has nothing left of this state's.
    bool worker_settled();
    // Names of the items drawn in the last frame.
    std::vector<std::string> item_names() const;

    bool has_item(const std::string& name) const { return items_.count(name) != 0; }
    // Every report of the last frame, in drawing order.
    const std::vector<DrawnItem>& drawn() const { return drawn_; }
    ItemRect item(const std::string& name) const;
    // Texts drawn by widgets in the last frame (draw-list texts excluded).
    const std::string& texts() const { return texts_; }
    // Vertices of the last frame of colour c inside rect (inclusive).
    int count_vertices(ImU32 colour, ImVec2 min, ImVec2 max) const;
    int count_vertices(ImU32 colour, const ItemRect& rect) const {
        return count_vertices(colour, rect.min, rect.max);
    }

    LauncherState state{};
    bool fonts_from_files = false;

private:
    static void note(void* context, const char* name, ImVec2 min, ImVec2 max);
    // Sizes the launcher for the display size, as the program's frames do.
    void fit();

    std::map<std::string, ItemRect> items_;
    std::map<std::string, ItemRect> building_;
    std::vector<DrawnItem> drawn_;
    std::vector<DrawnItem> drawnBuilding_;
    std::string texts_;
    std::vector<Vertex> vertices_;
    LauncherItemProbe probe_{};
    ImGuiContext* context_ = nullptr;
    bool sdl_controllers_ = false;  // SDL's game controller subsystem is ours
    int pad_index_ = -1;            // device index of the attached controller
    struct _SDL_Joystick* pad_ = nullptr;
};

// Reads "key = value" of settings.toml; -99999 when absent.
int saved_setting(const std::string& key);
