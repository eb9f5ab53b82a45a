#pragma once
// Small helpers shared by the panels: optional fonts, labelled rows, and the
// save that follows every change of a setting.

#include "launcher/launcher_state.h"

// Bytes in a GiB, for the image sizes the panels show.
constexpr double kGiB = 1073741824.0;

// Pushes a font for one scope; a missing font pushes (and pops) nothing.
class FontScope {
public:
    explicit FontScope(ImFont* font) : pushed_(font != nullptr) {
        // At the size it was added at, whatever size is current.
        if (pushed_) ImGui::PushFont(font, font->LegacySize);
    }
    ~FontScope() {
        if (pushed_) ImGui::PopFont();
    }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    bool pushed_;
};

// Saves the settings with the current image path.
void save_launcher_settings(const LauncherState& state);

// Heading of a settings tab, in fontHeading and the accent green.
void tab_heading(const LauncherState& state, const char* text);

// Reports a rectangle drawn outside Dear ImGui's items (a text or a draw
// list) to the probe, as note_item reports an item.
void note_rect(const LauncherState& state, const char* name, ImVec2 min, ImVec2 max);

// A line of text in colour, reported as name: as one line where the region
// has room for it, else wrapped at the region's right edge.
void text_line(const LauncherState& state, const char* name, const ImVec4& colour,
               const char* text);
// A bulleted line, the same way; wrapped lines start under the text.
void bullet_line(const LauncherState& state, const char* name, const char* text);
// After an item on the line: text beside it where it fits, else on the
// next line.
void side_text(const LauncherState& state, const char* name, const ImVec4& colour,
               const char* text);

// Needed height of the child window being drawn, from its first item to
// its last, padding included; for sizing it in the next frame.
float child_content_height();

// Plain words on the item just drawn, shown while the pointer is over it or
// the controller's focus is on it, in a tooltip that covers and moves nothing
// and is reported to the probe as name. A null text shows nothing.
void item_tooltip(const LauncherState& state, const char* name, const char* text);

// Plain words on a combo: widget on the closed combo whatever its value;
// entries (null, or null entries, for none) on each entry of the open list,
// and on the closed combo while that entry is chosen and widget is null.
struct ComboTips {
    const char* widget;
    const char* const* entries;
};

// "label" then, at column_x of the panel, a combo of width; position lists.
// The combo grows to show its longest entry whole; a label longer than the
// column moves its control right, and a row without room for both puts the
// control under the label.
bool labelled_combo(const LauncherState& state, const char* label, float column_x, float width,
                    const char* id, int* position, const char* const* entries, int count,
                    const ComboTips* tips = nullptr);
// The field follows the slider in every frame; true once, when an edit ends.
bool labelled_slider(const LauncherState& state, const char* label, float column_x, float width,
                     const char* id, int* value, int min, int max, const char* format,
                     const char* tip = nullptr);
// A checkbox over an integer field: ticked when not 0; a change writes 1 or 0.
// tip_when_off: plain words shown while it is not ticked.
bool setting_checkbox(const LauncherState& state, const char* label, int32_t* field,
                      const char* tip_when_off = nullptr);
