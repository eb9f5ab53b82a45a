// Helpers shared by the panels.

#include "launcher/widgets.h"

#include <cmath>
#include <cstdio>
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
    draw->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_NavCursor),
                  ImGui::GetStyle().FrameRounding + inset, 0, thickness);
    draw->PopClipRect();
}

void note_item(const LauncherState& state, const char* name) {
    draw_focus_frame(state);
    if (state.probe != nullptr && state.probe->note != nullptr)
        state.probe->note(state.probe->context, name, ImGui::GetItemRectMin(),
                          ImGui::GetItemRectMax());
}

void note_rect(const LauncherState& state, const char* name, ImVec2 min, ImVec2 max) {
    if (state.probe != nullptr && state.probe->note != nullptr)
        state.probe->note(state.probe->context, name, min, max);
}

void save_launcher_settings(const LauncherState& state) {
    save_settings(&state.settings, kept_image_path(state));
}

void tab_heading(const LauncherState& state, const char* text) {
    FontScope font(state.fontHeading);
    ImGui::TextColored(ImVec4(0.0f, 0.9f, 0.46f, 1.0f), "%s", text);
    note_item(state, text);
}

void text_line(const LauncherState& state, const char* name, const ImVec4& colour,
               const char* text) {
    // Unwrapped text is drawn as it always was; only a line without room
    // takes the wrapping path.
    if (ImGui::CalcTextSize(text).x <= ImGui::GetContentRegionAvail().x) {
        ImGui::TextColored(colour, "%s", text);
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextWrapped("%s", text);
        ImGui::PopStyleColor(1);
    }
    note_item(state, name);
}

static float bullet_indent() {
    return ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.x * 2.0f;
}

void bullet_line(const LauncherState& state, const char* name, const char* text) {
    if (bullet_indent() + ImGui::CalcTextSize(text).x <= ImGui::GetContentRegionAvail().x) {
        ImGui::BulletText("%s", text);
    } else {
        ImGui::Bullet();  // leaves the line open, the text beside it
        ImGui::TextWrapped("%s", text);
    }
    note_item(state, name);
}

void side_text(const LauncherState& state, const char* name, const ImVec4& colour,
               const char* text) {
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::CalcTextSize(text).x > ImGui::GetContentRegionAvail().x) ImGui::NewLine();
    text_line(state, name, colour, text);
}

float child_content_height() {
    const ImGuiStyle& style = ImGui::GetStyle();
    return ImGui::GetCursorPosY() - style.ItemSpacing.y + style.WindowPadding.y;
}

// The label, then the control at column_x on the same line, or under the
// label when the line has no room for both; returns the control's width,
// cut to the room it has.
static float row_label(const LauncherState& state, const char* label, float column_x,
                       float width) {
    const float line_start = ImGui::GetCursorPosX();
    const float room = ImGui::GetContentRegionAvail().x;
    ImGui::Text("%s", label);
    note_item(state, label);
    float column = column_x;
    const float label_end =
        line_start + ImGui::GetItemRectSize().x + ImGui::GetStyle().ItemSpacing.x;
    if (column < label_end) column = label_end;
    if (column + width <= line_start + room) {
        ImGui::SameLine(column, -1.0f);
        return width;
    }
    return width < room ? width : room;
}

void item_tooltip(const LauncherState& state, const char* name, const char* text) {
    // With controller navigation on, Dear ImGui counts the focused item as
    // hovered and puts the tooltip beside it rather than at the pointer.
    if (text == nullptr || !ImGui::IsItemHovered()) return;
    // Wrapped to a width every window the launcher supports has room for;
    // Dear ImGui keeps a tooltip inside the display.
    const float wrap = ImGui::GetFontSize() * 26.0f;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(wrap);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    note_rect(state, name, pos, ImVec2(pos.x + size.x, pos.y + size.y));
    ImGui::EndTooltip();
}

static const char* entry_tip(const ComboTips* tips, int index, int count) {
    if (tips == nullptr || tips->entries == nullptr || index < 0 || index >= count) return nullptr;
    return tips->entries[index];
}

// Dear ImGui's Combo, entry by entry, so that an entry can carry its tooltip,
// and so that choosing the entry shown counts: a stored value outside the
// list shows its fallback, which the player may choose to keep (Dear ImGui's
// own Combo reports only a different entry).
static bool combo_entries(const LauncherState& state, const char* id, int* position,
                            const char* const* entries, int count, const ComboTips* tips) {
    const char* shown = *position >= 0 && *position < count ? entries[*position] : "";
    if (!ImGui::BeginCombo(id, shown, ImGuiComboFlags_None)) {
        note_item(state, id);
        const char* tip = tips == nullptr          ? nullptr
                          : tips->widget != nullptr ? tips->widget
                                                    : entry_tip(tips, *position, count);
        char tip_name[96];
        snprintf(tip_name, sizeof tip_name, "%s tip", id);
        item_tooltip(state, tip_name, tip);
        return false;
    }
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        ImGui::PushID(i);
        const bool selected = i == *position;
        if (ImGui::Selectable(entries[i], selected)) {
            changed = true;
            *position = i;
        }
        if (selected) ImGui::SetItemDefaultFocus();
        char tip_name[96];
        snprintf(tip_name, sizeof tip_name, "%s entry %d tip", id, i);
        item_tooltip(state, tip_name, entry_tip(tips, i, count));
        ImGui::PopID();
    }
    ImGui::EndCombo();
    note_item(state, id);
    return changed;
}

bool labelled_combo(const LauncherState& state, const char* label, float column_x, float width,
                    const char* id, int* position, const char* const* entries, int count,
                    const ComboTips* tips) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float widest = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float w = ImGui::CalcTextSize(entries[i]).x;
        if (w > widest) widest = w;
    }
    // The value starts after the frame's padding and ends before the arrow.
    const float needed = ceilf(widest + style.FramePadding.x * 2.0f + ImGui::GetFrameHeight());
    if (width < needed) width = needed;
    width = row_label(state, label, column_x, width);
    const char* shown = *position >= 0 && *position < count ? entries[*position] : "";
    ImGui::PushItemWidth(width);
    const bool changed = combo_entries(state, id, position, entries, count, tips);
    ImGui::PopItemWidth();
    char value_name[64];
    snprintf(value_name, sizeof value_name, "%s value", id);
    const ImVec2 value_min(ImGui::GetItemRectMin().x + style.FramePadding.x,
                           ImGui::GetItemRectMin().y + style.FramePadding.y);
    const ImVec2 value_size = ImGui::CalcTextSize(shown);
    note_rect(state, value_name, value_min,
              ImVec2(value_min.x + value_size.x, value_min.y + value_size.y));
    return changed;
}

bool labelled_slider(const LauncherState& state, const char* label, float column_x, float width,
                     const char* id, int* value, int min, int max, const char* format,
                     const char* tip) {
    width = row_label(state, label, column_x, width);
    ImGui::PushItemWidth(width);
    ImGui::SliderInt(id, value, min, max, format, 0);
    // A drag changes the value in every frame it moves; the settings file is
    // flushed to disk on each save, which an SD card makes a stall, so the
    // value is saved once, when the drag (or keyboard edit) ends.
    const bool finished = ImGui::IsItemDeactivatedAfterEdit();
    note_item(state, id);
    if (tip != nullptr) {
        char tip_name[96];
        snprintf(tip_name, sizeof tip_name, "%s tip", id);
        item_tooltip(state, tip_name, tip);
    }
    ImGui::PopItemWidth();
    return finished;
}

bool setting_checkbox(const LauncherState& state, const char* label, int32_t* field,
                      const char* tip_when_off) {
    bool ticked = *field != 0;
    bool changed = ImGui::Checkbox(label, &ticked);
    note_item(state, label);
    if (tip_when_off != nullptr && !ticked) {
        char tip_name[160];
        snprintf(tip_name, sizeof tip_name, "%s tip", label);
        item_tooltip(state, tip_name, tip_when_off);
    }
    if (changed) *field = ticked ? 1 : 0;
    return changed;
}
