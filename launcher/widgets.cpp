// Helpers shared by the panels.

#include "launcher/widgets.h"

#include <type_traits>

#include "settings/settings.h"

// The combo and slider widgets take int*; the settings hold int32_t.
static_assert(std::is_same<int, int32_t>::value, "settings fields must be usable as int");

// Dear ImGui's own frame is two pixels wide whatever the scale, and some
// items (the preset cards) draw none; this one lies over it, wider.
static void draw_focus_frame(const LauncherState& state) {
    if (!ImGui::GetIO().NavVisible || !ImGui::IsItemFocused()) return;
    const float thickness = state.metrics.focusFrameThickness;
    const float inset = 2.0f + thickness * 0.5f;  // line centre outside the item
    const ImVec2 min(ImGui::GetItemRectMin().x - inset, ImGui::GetItemRectMin().y - inset);
    const ImVec2 max(ImGui::GetItemRectMax().x + inset, ImGui::GetItemRectMax().y + inset);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Like Dear ImGui's frame, drawn past the window's edge when the item
    // touches it.
    draw->PushClipRect(ImVec2(min.x - thickness, min.y - thickness),
                       ImVec2(max.x + thickness, max.y + thickness), false);
    draw->AddRect(min, max, ImGui::GetColorU32(ZeltorCol_NavFrame),
                  ImGui::GetStyle().FrameRounding + inset, 0, thickness);
    draw->PopClipRect();
}

void note_item(const LauncherState& state, const char* name) {
    draw_focus_frame(state);
    if (state.probe != nullptr && state.probe->note != nullptr)
        state.probe->note(state.probe->context, name, ImGui::GetItemRectMin(),
                          ImGui::GetItemRectMax());
}

void save_launcher_settings(const LauncherState& state) {
    save_settings(&state.settings, state.imagePath);
}

void tab_heading(const LauncherState& state, const char* text) {
    FontScope font(state.fontHeading);
    ImGui::TextColored(ImVec4(0.0f, 0.9f, 0.46f, 1.0f), "%s", text);
}

static void row_label(const char* label, float column_x) {
    ImGui::Text("%s", label);
    ImGui::SameLine(column_x, -1.0f);
}

bool labelled_combo(const LauncherState& state, const char* label, float column_x, float width,
                    const char* id, int* position, const char* const* entries, int count) {
    row_label(label, column_x);
    ImGui::PushItemWidth(width);
    bool changed = ImGui::Combo(id, position, entries, count, -1);
    note_item(state, id);
    ImGui::PopItemWidth();
    return changed;
}

bool labelled_slider(const LauncherState& state, const char* label, float column_x, float width,
                     const char* id, int* value, int min, int max, const char* format) {
    row_label(label, column_x);
    ImGui::PushItemWidth(width);
    ImGui::SliderInt(id, value, min, max, format, 0);
    // A drag changes the value in every frame it moves; the settings file is
    // flushed to disk on each save, which an SD card makes a stall, so the
    // value is saved once, when the drag (or keyboard edit) ends.
    const bool finished = ImGui::IsItemDeactivatedAfterEdit();
    note_item(state, id);
    ImGui::PopItemWidth();
    return finished;
}

bool setting_checkbox(const LauncherState& state, const char* label, int32_t* field) {
    bool ticked = *field != 0;
    bool changed = ImGui::Checkbox(label, &ticked);
    note_item(state, label);
    if (changed) *field = ticked ? 1 : 0;
    return changed;
}
