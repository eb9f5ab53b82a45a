#include "tests/launcher/frame_harness.h"

#include <SDL.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "host/host.h"
#include "launcher/browser.h"
#include "library/worker.h"
#include "tests/support/wait_until.h"

namespace {

// The fonts the set-up makes, as the packages ship them; the build names
// the folder (under Wine it is on drive Z:).
const char* const kLatoBold = LATO_DIR "/LatoLatin-Bold.ttf";
const char* const kLatoRegular = LATO_DIR "/LatoLatin-Regular.ttf";

void take_texts(void* context, const char* text) {
    *static_cast<std::string*>(context) += text;
}

// Answers the font textures' requests as a renderer would, without one.
void take_textures(const ImDrawData* data) {
    static ImTextureID next_id = 1;
    for (ImTextureData* tex : *data->Textures) {
        if (tex->Status == ImTextureStatus_WantCreate) {
            tex->SetTexID(next_id++);
            tex->SetStatus(ImTextureStatus_OK);
        } else if (tex->Status == ImTextureStatus_WantUpdates) {
            tex->SetStatus(ImTextureStatus_OK);
        } else if (tex->Status == ImTextureStatus_WantDestroy && tex->UnusedFrames > 0) {
            tex->SetTexID(ImTextureID_Invalid);
            tex->SetStatus(ImTextureStatus_Destroyed);
        }
    }
}

}  // namespace

// Each report, with what Dear ImGui shows of the window it lies in at that
// moment: the clip rectangle (a column's, where columns are on) and, for a
// window that scrolls, the whole of its scrollable contents.
void LauncherFrameTest::note(void* context, const char* name, ImVec2 min, ImVec2 max) {
    auto* test = static_cast<LauncherFrameTest*>(context);
    test->building_[name] = ItemRect{min, max};
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    DrawnItem drawn;
    drawn.name = name;
    drawn.rect = ItemRect{min, max};
    drawn.fontSize = ImGui::GetFontSize();
    drawn.clip = ItemRect{window->ClipRect.Min, window->ClipRect.Max};
    drawn.window = window->Name;
    for (const ImGuiWindow* w = window; w != nullptr; w = w->ParentWindow) {
        if (!w->ScrollbarY) continue;
        drawn.scrolled = true;
        drawn.scrollWindow = w->Name;
        drawn.scrollClip = ItemRect{w->InnerClipRect.Min, w->InnerClipRect.Max};
        // The contents span from the top of the scrolled region, however far
        // it is scrolled, to the end of what it holds.
        const float top = w->InnerRect.Min.y - w->Scroll.y;
        drawn.scrollSpan = ItemRect{ImVec2(w->InnerClipRect.Min.x, top),
                                    ImVec2(w->InnerClipRect.Max.x,
                                           top + w->ContentSize.y + w->WindowPadding.y * 2.0f)};
        break;
    }
    test->drawnBuilding_.push_back(drawn);
}

namespace {

// The virtual controller has the fifteen standard buttons in SDL's order, so
// its button i is the game controller button i, and the left stick.
struct PadButton {
    uint32_t control;
    SDL_GameControllerButton button;
};
const PadButton kPadButtons[] = {
    {kPadA, SDL_CONTROLLER_BUTTON_A},
    {kPadB, SDL_CONTROLLER_BUTTON_B},
    {kPadStart, SDL_CONTROLLER_BUTTON_START},
    {kPadL1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {kPadR1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {kPadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {kPadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {kPadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {kPadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {kPadY, SDL_CONTROLLER_BUTTON_Y},
};

}  // namespace

void LauncherFrameTest::SetUp() {
    TempDirTest::SetUp();
}

void LauncherFrameTest::TearDown() {
    close();
    if (sdl_controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    TempDirTest::TearDown();
}

void LauncherFrameTest::open(int width, int height, bool with_fonts) {
    close();
    context_ = ImGui::CreateContext(nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad |
                      ImGuiConfigFlags_NoMouseCursorChange;
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DeltaTime = 1.0f / 60.0f;
    // Font textures are taken as made at once: no renderer draws them here.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    zeltor_set_clipboard_sink(take_texts, &texts_);

    fonts_from_files = with_fonts && host_path_exists(kLatoBold) && host_path_exists(kLatoRegular);
    state.fontTitle = state.fontLarge = state.fontHeading = state.fontBody = state.fontSmall =
        nullptr;
    state.boldFontFile = fonts_from_files ? kLatoBold : nullptr;
    state.regularFontFile = fonts_from_files ? kLatoRegular : nullptr;
    // As the program starts: made for the window's size, fonts included.
    state.fittedWidth = state.fittedHeight = 0;
    state.scale = 0.0f;
    fit();

    state.currentPreset = derive_preset_from_settings(state.settings);
    state.running = true;
    probe_.note = note;
    probe_.context = this;
    state.probe = &probe_;
}

void LauncherFrameTest::fit() {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    fit_launcher_to_window(state, static_cast<int>(size.x), static_cast<int>(size.y));
}

void LauncherFrameTest::resize(int width, int height) {
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
}

void LauncherFrameTest::close() {
    detach_pad();
    close_browser(state);
    // As the launcher ends its showing: what the worker still does for this
    // state never reaches the next one.
    work_end_showing();
    close_pads(&state.pad);
    if (context_ != nullptr) {
        ImGui::DestroyContext(context_);
        context_ = nullptr;
    }
}

void LauncherFrameTest::frame() {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    building_.clear();
    drawnBuilding_.clear();
    fit();
    // As the program's loop: what the worker finished, between two frames.
    work_finish_all(&state);
    if (sdl_controllers_) {
        // As the program's loop: SDL's events, then the controllers' state.
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle_pad_event(state, event);
        feed_pad_navigation(state);
    }
    ImGui::NewFrame();
    // Logging ends with the main window (or here at the latest) and hands
    // every text drawn meanwhile to the clipboard sink.
    texts_.clear();
    ImGui::LogToClipboard(-1);
    draw_launcher_main(state);
    ImGui::LogFinish();
    ImGui::Render();
    items_ = building_;
    drawn_ = drawnBuilding_;
    take_textures(ImGui::GetDrawData());

    vertices_.clear();
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawVert& v : list->VtxBuffer)
            vertices_.push_back(Vertex{v.pos.x, v.pos.y, v.col});
    }
}

void LauncherFrameTest::move_to(ImVec2 point) {
    ImGui::GetIO().AddMousePosEvent(point.x, point.y);
    frame();
}

void LauncherFrameTest::move_to(const std::string& name) {
    move_to(item(name).centre());
}

void LauncherFrameTest::press() {
    ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, true);
    frame();
}

void LauncherFrameTest::release() {
    ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, false);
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
    const float font = state.fontBody != nullptr ? state.fontBody->LegacySize : ImGui::GetFontSize();
    const float step = font + ImGui::GetStyle().ItemSpacing.y;
    move_to(ImVec2(popup->Pos.x + popup->Size.x * 0.5f,
                   line + step * static_cast<float>(index) + font * 0.5f));
    press();
    release();
}

void LauncherFrameTest::attach_pad(uint32_t held, bool settle) {
    if (!sdl_controllers_) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        sdl_controllers_ = true;
    }
    ASSERT_EQ(pad_, nullptr) << "one controller at a time";
    SDL_VirtualJoystickDesc desc;
    memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 2;
    desc.nbuttons = 15;
    desc.button_mask = (1u << 15) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_LEFTX) | (1u << SDL_CONTROLLER_AXIS_LEFTY);
    desc.name = "Zeltor test controller";
    pad_index_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(pad_index_, 0) << SDL_GetError();
    pad_ = SDL_JoystickOpen(pad_index_);
    ASSERT_NE(pad_, nullptr) << SDL_GetError();
    for (const PadButton& b : kPadButtons)
        if ((held & b.control) != 0) SDL_JoystickSetVirtualButton(pad_, b.button, SDL_PRESSED);
    frame();  // the launcher opens it
    if (!settle) return;
    SDL_Delay(kPadSettleMs + 50);
    frame();
}

void LauncherFrameTest::detach_pad() {
    if (pad_ == nullptr) return;
    SDL_JoystickClose(pad_);
    pad_ = nullptr;
    SDL_JoystickDetachVirtual(pad_index_);
    pad_index_ = -1;
    if (context_ != nullptr) frame();  // the launcher closes it
}

void LauncherFrameTest::pad_set(uint32_t control, bool down) {
    ASSERT_NE(pad_, nullptr);
    for (const PadButton& b : kPadButtons)
        if (b.control == control)
            SDL_JoystickSetVirtualButton(pad_, b.button, down ? SDL_PRESSED : SDL_RELEASED);
}

void LauncherFrameTest::pad_press(uint32_t control) {
    pad_set(control, true);
    frame();
    pad_set(control, false);
    frame();
}

void LauncherFrameTest::pad_stick(int x, int y) {
    ASSERT_NE(pad_, nullptr);
    SDL_JoystickSetVirtualAxis(pad_, 0, static_cast<Sint16>(x));
    SDL_JoystickSetVirtualAxis(pad_, 1, static_cast<Sint16>(y));
    frame();
}

bool LauncherFrameTest::framed(const std::string& name) const {
    const ItemRect r = item(name);
    // Dear ImGui's frame and the launcher's lie a few pixels outside the item.
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_NavCursor);
    return count_vertices(colour, ImVec2(r.min.x - 6.0f, r.min.y - 6.0f),
                          ImVec2(r.max.x + 6.0f, r.min.y - 1.0f)) > 0 &&
           count_vertices(colour, ImVec2(r.min.x - 6.0f, r.max.y + 1.0f),
                          ImVec2(r.max.x + 6.0f, r.max.y + 6.0f)) > 0;
}

std::vector<std::string> LauncherFrameTest::item_names() const {
    std::vector<std::string> names;
    for (const auto& entry : items_) names.push_back(entry.first);
    return names;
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

bool LauncherFrameTest::browser_listed() {
    return wait_until(
        [&] {
            frame();
            return browser_is_open(state) && !browser_probe(state).listingPending;
        },
        30000);
}

bool LauncherFrameTest::worker_settled() {
    return wait_until(
        [&] {
            frame();
            return work_in_flight() == 0;
        },
        30000);
}
