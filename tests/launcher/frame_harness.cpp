#include "tests/launcher/frame_harness.h"

#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "host/host.h"

namespace {

// Debian's Lato; the build names the folder (under Wine it is on drive Z:).
const char* const kLatoBold = LATO_DIR "/Lato-Bold.ttf";
const char* const kLatoRegular = LATO_DIR "/Lato-Regular.ttf";

void take_texts(void* context, const char* text) {
    *static_cast<std::string*>(context) += text;
}

void note(void* context, const char* name, ImVec2 min, ImVec2 max) {
    auto* items = static_cast<std::map<std::string, ItemRect>*>(context);
    (*items)[name] = ItemRect{min, max};
}

}  // namespace

void LauncherFrameTest::SetUp() {
    TempDirTest::SetUp();
}

void LauncherFrameTest::TearDown() {
    close();
    TempDirTest::TearDown();
}

void LauncherFrameTest::open(int width, int height, bool with_fonts) {
    close();
    context_ = ImGui::CreateContext(nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NoMouseCursorChange;
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DeltaTime = 1.0f / 60.0f;
    zeltor_input_headless_keys(io);
    zeltor_set_clipboard_sink(take_texts, &texts_);

    state.width = width;
    state.height = height;
    state.scale = launcher_scale(height);
    const float s = state.scale;
    fonts_from_files = with_fonts && host_path_exists(kLatoBold) && host_path_exists(kLatoRegular);
    state.fontTitle = state.fontLarge = state.fontHeading = state.fontBody = state.fontSmall =
        nullptr;
    load_launcher_fonts(state, fonts_from_files ? kLatoBold : nullptr,
                        fonts_from_files ? kLatoRegular : nullptr);
    unsigned char* pixels = nullptr;
    int atlas_w = 0, atlas_h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_w, &atlas_h);

    apply_launcher_theme(ImGui::GetStyle(), s);
    compute_launcher_metrics(s, &state.metrics);
    state.currentPreset = derive_preset_from_settings(state.settings);
    state.running = true;
    probe_.note = note;
    probe_.context = &building_;
    state.probe = &probe_;
}

void LauncherFrameTest::close() {
    if (context_ != nullptr) {
        ImGui::DestroyContext(context_);
        context_ = nullptr;
    }
}

void LauncherFrameTest::frame() {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    building_.clear();
    ImGui::NewFrame();
    // Logging ends with the main window (or here at the latest) and hands
    // every text drawn meanwhile to the clipboard sink.
    texts_.clear();
    ImGui::LogToClipboard(-1);
    draw_launcher_main(state);
    ImGui::LogFinish();
    ImGui::Render();
    items_ = building_;

    vertices_.clear();
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawVert& v : list->VtxBuffer)
            vertices_.push_back(Vertex{v.pos.x, v.pos.y, v.col});
    }
}

void LauncherFrameTest::move_to(ImVec2 point) {
    zeltor_input_mouse_pos(ImGui::GetIO(), point.x, point.y);
    frame();
}

void LauncherFrameTest::move_to(const std::string& name) {
    move_to(item(name).centre());
}

void LauncherFrameTest::press() {
    zeltor_input_mouse_button(ImGui::GetIO(), ImGuiMouseButton_Left, true);
    frame();
}

void LauncherFrameTest::release() {
    zeltor_input_mouse_button(ImGui::GetIO(), ImGuiMouseButton_Left, false);
    frame();
}

void LauncherFrameTest::click(const std::string& name) {
    move_to(name);
    press();
    release();
}

void LauncherFrameTest::choose(const std::string& combo, int index) {
    click(combo);
    frame();  // a popup settles its size and place in the frame after it opens
    // The open popup lists its entries one per line from its content start.
    ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(popup, nullptr) << "combo popup of " << combo << " not open";
    ASSERT_TRUE(popup->Active);
    const float line = popup->DC.CursorStartPos.y;
    const float font = state.fontBody != nullptr ? state.fontBody->FontSize : ImGui::GetFontSize();
    const float step = font + ImGui::GetStyle().ItemSpacing.y;
    move_to(ImVec2(popup->Pos.x + popup->Size.x * 0.5f,
                   line + step * static_cast<float>(index) + font * 0.5f));
    press();
    release();
}

ItemRect LauncherFrameTest::item(const std::string& name) const {
    auto it = items_.find(name);
    EXPECT_NE(it, items_.end()) << "item not drawn: " << name;
    return it == items_.end() ? ItemRect{} : it->second;
}

int LauncherFrameTest::count_vertices(ImU32 colour, ImVec2 min, ImVec2 max) const {
    int n = 0;
    for (const Vertex& v : vertices_)
        if (v.colour == colour && v.x >= min.x && v.x <= max.x && v.y >= min.y && v.y <= max.y) ++n;
    return n;
}

int saved_setting(const std::string& key) {
    std::istringstream in(read_file("settings.toml"));
    std::string line;
    const std::string prefix = key + " = ";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoi(line.substr(prefix.size()));
    return -99999;
}
