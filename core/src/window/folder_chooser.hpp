#pragma once
// The toolkit's native file and folder chooser, modal over a web window.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window/web_window.hpp"

namespace tarvex::window {

struct ChooserRequest {
    std::string title;       // empty: the toolkit's own
    bool directory = false;  // folders instead of files
    bool multiple = false;
    std::string start_folder;  // empty: the toolkit's choice
    bool local_only = true;
};

// Called once on the main thread: the chosen names as the file system has
// them (bytes, not a display form), or none when the player cancelled or
// chose nothing that has a local name.
using ChooserDone = std::function<void(std::optional<std::vector<std::string>> names)>;

void choose_files(WebWindow* parent, ChooserRequest request, ChooserDone done);

}  // namespace tarvex::window
