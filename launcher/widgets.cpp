// Helpers shared by the panels.

#include "launcher/widgets.h"

#include <type_traits>

#include "settings/settings.h"

// The combo and slider widgets take int*; the settings hold int32_t.
static_assert(std::is_same<int, int32_t>::value, "settings fields must be usable as int");

void note_item(const LauncherState& state, const char* name) {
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
