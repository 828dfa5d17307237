#pragma once
// A top-level window holding one web view (WebKitGTK), and the web context
// its pages load through. The caller decides what the pages may do; this
// seam only carries it out: the window's look, the scripts placed in its
// pages, the page's messages with their replies, navigation, the local
// scheme. Main thread only, except where a function says otherwise.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex::window {

// One request of a scheme the web context serves itself.
struct SchemeRequest {
    std::string uri;
    std::string path;  // as the view gives it, "/" for the root
};

struct SchemeResponse {
    int status = 200;
    std::string reason = "OK";
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
};

using SchemeHandler = std::function<SchemeResponse(const SchemeRequest& request)>;

// Lives as long as the process. The scheme is secure and CORS-enabled.
struct WebContext;
WebContext* new_web_context(const std::string& scheme, SchemeHandler handler);

struct WebColor {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct WebIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes; anything else is no icon
};

// Answers one page message, once, from any thread: the text is handed to
// the page as a string on the main thread.
using WebReply = std::function<void(std::string text)>;

struct WebWindowSpec {
    std::string title;
    int width = 800;  // inner size, logical pixels
    int height = 600;
    bool center = false;
    bool resizable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool closable = true;
    std::optional<WebColor> background;
    WebIcon icon;
    // Placed at document start in the top frame of pages matching `script_pages`.
    std::vector<std::string> scripts;
    std::string script_pages;     // URL pattern, e.g. "tarvex://localhost/*"
    std::string message_channel;  // window.webkit.messageHandlers.<channel>
    bool console_to_stdout = false;
    std::string start_uri;

    // A message the page posted on the channel: its text (empty when it was
    // not a string) and the reply. Main thread.
    std::function<void(std::string text, WebReply reply)> on_message;
    // Whether the view may go to `uri`. Requests for a new window are refused.
    std::function<bool(std::string_view uri)> allow_navigation;
    // The window is gone; every call on it is void from here on.
    std::function<void()> on_closed;
};

struct WebWindowState {
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool focused = false;
};

struct WebWindow;  // lives as long as the process, like its signal handlers

struct WebWindowOpened {
    WebWindow* window = nullptr;
    std::string error;  // set when it could not be opened
};
WebWindowOpened open_web_window(WebContext& context, WebWindowSpec spec);
// Loads the start page, then shows the window when it is visible.
void load_start_page(WebWindow& w);

std::string current_uri(const WebWindow& w);  // empty before the first load
void evaluate_script(WebWindow& w, const std::string& script);
WebWindowState window_state(const WebWindow& w);

void minimize_window(WebWindow& w);
void close_window(WebWindow& w);    // as the close button does
void destroy_window(WebWindow& w);  // at once
void set_maximized(WebWindow& w, bool maximized);
// Moves the window with the pointer from the last primary-button press on
// the view; false when there is none, or the button is no longer held.
bool begin_move_drag(WebWindow& w);

std::string title(const WebWindow& w);
bool is_decorated(const WebWindow& w);
bool is_resizable(const WebWindow& w);
bool is_visible(const WebWindow& w);
int scale_factor(const WebWindow& w);
std::pair<int, int> view_size(const WebWindow& w);  // logical pixels

// The web engine's version, "major.minor.micro".
std::string web_engine_version();

// For tests that drive the toolkit themselves: the GtkWindow and the
// WebKitWebView, null once the window is gone.
void* native_window(const WebWindow& w);
void* native_view(const WebWindow& w);

}  // namespace tarvex::window
