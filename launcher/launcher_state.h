#pragma once
// State of one launcher call and the drawing operations that work on it. The
// window loop (launcher.cpp) owns the state; every panel reads and edits it.

#include <cstddef>
#include <cstdint>

#include "common/records.h"
#include "launcher/gamepad.h"
#include "library/disc_search.h"
#include "runner/pcsx2_ready.h"
#include "launcher/imgui_compat.h"

struct SDL_Surface;
struct SDL_Window;
struct BrowserState;

// Layout sizes, each scale times a fixed factor; computed again whenever the
// window's size changes.
struct LauncherMetrics {
    float windowedWidth, windowedHeight;
    float bannerMinWidth, bannerMaxWidth, bannerTextX, bannerOverlayHeight;
    float bannerTitleRise, bannerSubtitleRise, bannerPlatformRise, bannerVersionRise;
    float panelGap, rightPanelInset;
    float stripeAnchorInset, stripeHeight, itemSpacing, stripeWidth, stripePairWidth,
        stripeOuterEdge;
    float blockGap, innerSpacingX, tabSpacing, tabUnderlineThickness, cardRounding,
        panelContentInset;
    float bodyFontSize, frameRounding, badgeRounding, selectedCardBorder, cardSpacing;
    float badgeWidth, cardWidth, cardHeight, pathFieldReserve, browseButtonWidth;
    float actionButtonHeight, playButtonWidth, playIconInset, playIconHalfSize, actionButtonGap;
    float exitButtonWidth, exitIconThickness;
    float pictureLabelColumn, pictureComboWidth, audioSliderWidth;
    float controlsLabelColumn, controlsComboWidth, deadzoneLabelColumn, deadzoneSliderWidth;
    float focusFrameThickness;
};

// Where an interactive item was drawn, reported by name ("Play", "##res_scale",
// the checkbox label...) right after the item. Null in the program; frame tests
// use it to aim their synthetic clicks.
struct LauncherItemProbe {
    void (*note)(void* context, const char* name, ImVec2 min, ImVec2 max);
    void* context;
};

struct LauncherState {
    LauncherSettings settings;
    char imagePath[kPathCapacity];
    DiscInfo disc;
    DiscIdentity identity;  // of a usable image at imagePath; known 0 otherwise
    bool running;
    int result;  // 0 play, 1 quit
    int currentTab;
    int currentPreset;
    bool deckLike;      // a Deck's screen (session.h): its card is the one recommended
    bool gameStarting;  // Play was taken: the last frame says the game is starting

    SDL_Window* window;
    void* glContext;
    ImFont* fontTitle;
    ImFont* fontLarge;
    ImFont* fontHeading;
    ImFont* fontBody;
    ImFont* fontSmall;
    const char* boldFontFile;  // null when absent
    const char* regularFontFile;
    unsigned int backdropTexture;
    int backdropWidth;
    int backdropHeight;
    bool backdropOpaque;  // every pixel of the picture has full alpha

    int width;
    int height;
    int fittedWidth;  // the window size scale, metrics and fonts were made for
    int fittedHeight;
    float scale;
    LauncherMetrics metrics;
    float bannerWidth;
    float rightPanelWidth;
    // Per tab: its contents did not fit below the tab row at this size in the
    // last frame that showed it, so they are drawn in a scrolled region.
    bool tabScrolls[5];
    // Heights the cards' contents took when last drawn: each card is made
    // tall enough for them in the frame after.
    float engineCardContent;
    float padMappingContent;
    float systemCardContent;

    const LauncherItemProbe* probe;

    LauncherGamepad pad;
    bool focusCurrentTab;  // the shoulders changed the tab: focus goes to it

    // What the graphics drivers offer (checked 0 until looked at, after the
    // first frame) and whether the PCSX2 a game would start is set up.
    RendererSupport renderers;
    Pcsx2Readiness ready;
    bool readyChecked;
    // The search for the disc (library/): running on the worker, or its last
    // answer, with the folders it looked in.
    bool searching;
    bool foundKnown;
    bool rootsKnown;        // searchRoots holds this machine's roots
    bool gatheringRoots;    // on the worker, for the browser
    SearchRoots searchRoots;
    SearchResult found;
    // A found image shown in place of the player's own choice, which the
    // settings keep until the found one is played or picked.
    bool foundInUse;
    char chosenPath[kPathCapacity];
    // Why the last image handed to the launcher (dropped on the window) could
    // not be taken; "" when it was.
    char pickRefusal[kPathCapacity + 160];
    // The launcher's own image browser (browser.h); null while closed.
    BrowserState* browser;
};

// ---- Theme and metrics --------------------------------------------------------

// height / 1080, kept within 0.8 and 2.5.
float launcher_scale(int height);
// The smaller of height / 1080 and width / 1920, kept within 0.8 and 2.5: a
// 16:9 window is sized as its height says, a narrower one as its width says.
// Below 0.8 the small font would fall under 12 pixels; a window that narrow
// gets the layout reflowed instead.
float launcher_fit_scale(int width, int height);
void apply_launcher_theme(ImGuiStyle& style, float scale);
// The orange of warnings, on the theme's dark blue.
ImVec4 launcher_warning_colour();
void compute_launcher_metrics(float scale, LauncherMetrics* metrics);
// The five fonts at the state's scale from the bold and the regular font file
// (null when absent); Dear ImGui's built-in font when there is no body font.
void load_launcher_fonts(LauncherState& state, const char* bold, const char* regular);
// Sizes everything for a window of width x height: scale, theme and metrics,
// and the fonts (from the state's font files) when the scale changed. Before
// ImGui::NewFrame. True when the font atlas was made anew, which the renderer
// must then upload again. A window without size changes nothing.
bool fit_launcher_to_window(LauncherState& state, int width, int height);

// ---- One frame's contents -----------------------------------------------------

// The full-window "LauncherMain" with banner and right panel; between
// ImGui::NewFrame and ImGui::Render.
void draw_launcher_main(LauncherState& state);

float banner_width(const LauncherMetrics& metrics, int width);
// Texture coordinates that crop a picture to fill a panel without distortion.
void banner_crop(float panel_width, float panel_height, int picture_width, int picture_height,
                 ImVec2* uv0, ImVec2* uv1);
void draw_left_banner(LauncherState& state);
// The banner picture as SDL loaded it (any BMP depth) in one layout: bytes R,
// G, B, A per pixel, rows of pitch bytes (4 x width here). Null when it has
// no pixels or cannot be converted. The caller frees the result.
SDL_Surface* banner_picture_rgba(SDL_Surface* picture);
bool rgba_picture_opaque(const SDL_Surface* rgba);

void draw_right_panel(LauncherState& state);
// The Play tab above its play and exit buttons, and those buttons, which
// stay in view when the rest scrolls.
void draw_play_tab(LauncherState& state);
void draw_play_buttons(LauncherState& state);
// Height of the row of play and exit buttons.
float play_buttons_height(const LauncherState& state);
// Inspects the image at imagePath: the validator's record and, for a usable
// image, its identity (kept for the path, so Play need not read it again).
void inspect_chosen_image(LauncherState& state);
// Takes a path the player chose (a dialog's answer, the browser's, a file
// dropped on the window): checked as a dialog's answer is, then inspected and saved. False,
// with the reason in pickRefusal, when it cannot be taken.
bool take_picked_image(LauncherState& state, const char* path);
// The image path the settings files keep: the player's choice, not a found
// image shown for this showing only.
const char* kept_image_path(const LauncherState& state);

// Searches for the disc on the worker; the answer is applied between frames.
void start_disc_search(LauncherState& state);
// The search's roots for the browser's places, gathered on the worker when
// no search has given them yet; the browser is told when they come.
void gather_search_roots_later(LauncherState& state);
// Shows a found image for this showing, keeping the player's own choice.
void use_found_image(LauncherState& state, const char* path);
// The Play tab's line when the search found nothing: where it looked and how
// to choose. False when there is nothing to say.
bool search_miss_text(const LauncherState& state, char* out, size_t cap);

// Finds PCSX2 without asking the player and reads whether it is set up; each
// thing missing is logged and warned of in the Play tab.
void check_pcsx2_for_play(LauncherState& state);
void draw_picture_tab(LauncherState& state);
void draw_controls_tab(LauncherState& state);
void draw_audio_tab(LauncherState& state);
void draw_system_tab(LauncherState& state);

int derive_preset_from_settings(const LauncherSettings& settings);
// Writes card's values into settings; card 3 (custom) writes nothing.
void apply_preset(int card, LauncherSettings* settings);
// Highlights card, applies it and saves the settings.
void select_preset(LauncherState& state, int card);
void draw_preset_cards(LauncherState& state);

extern const int render_scale_choices[7];
extern const int refresh_rate_choices[6];
// Position of value in a choice table, or fallback when it is not there.
int choice_position(const int* choices, int count, int value, int fallback);

// Ends an interactive item: draws the focus frame around it while keyboard or
// controller navigation is on it, and reports it to the probe, if any.
void note_item(const LauncherState& state, const char* name);
