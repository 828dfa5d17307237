/*
 * Turns the options of a "dialog|open" call into a chooser request and answers from the chooser's
 * callback. The call moves into that callback, so the page's promise stays open until the chooser
 * reports back.
 */
#include "shell/folder_dialog.hpp"

#include <string>

#include "window/folder_chooser.hpp"
#include "shell/byte_escapes.hpp"

namespace tarvex::shell {

namespace {

using json = nlohmann::json;

// The name as the file system has it, not its display form, so that the
// command it is handed to opens the very folder chosen (see byte_escapes.hpp).
std::string path_json(const std::string& filename) { return json_string_of_bytes(filename); }

void open_dialog(ShellSurface& surface, OpCall call) {
    // Missing options act as an empty object: flags false, texts empty. Options that are present
    // but no object, null included, are rejected.
    json options = json::object();
    if (call.args.is_object() && call.args.contains("options")) options = call.args["options"];
    if (!options.is_object()) return call.reject("invalid args `options` for command `" + call.name + "`");
    // A value of the wrong type counts as absent: "directory": "yes" reads as false.
    auto flag = [&](const char* key) {
        return options.contains(key) && options[key].is_boolean() && options[key].get<bool>();
    };
    auto text = [&](const char* key) {
        return options.contains(key) && options[key].is_string() ? options[key].get<std::string>() : std::string();
    };
    window::ChooserRequest request;
    request.directory = flag("directory");
    request.multiple = flag("multiple");
    request.title = text("title");
    request.start_folder = text("defaultPath");
    // Copied out because the request is moved away before the callback needs the flag.
    const bool multiple = request.multiple;
    window::choose_files(surface.window, std::move(request),
                         [call = std::move(call), multiple](std::optional<std::vector<std::string>> names) {
                             if (!names) return call.resolve(nullptr);
                             // Sent as finished JSON text: passed through resolve as a value, a
                             // byte that is not UTF-8 would be replaced on the way out and the
                             // path would no longer match.
                             if (!multiple) return call.resolve_text(path_json(names->front()));
                             std::string paths = "[";
                             for (const auto& name : *names) {
                                 // A size above 1 means a name already follows the bracket: two
                                 // names give ["/a","/b"], none gives [].
                                 if (paths.size() > 1) paths += ",";
                                 paths += path_json(name);
                             }
                             call.resolve_text(paths + "]");
                         });
}

}  // namespace

ShellComponent folder_dialog_component() {
    ShellComponent c;
    c.name = "dialog";
    c.operations["dialog|open"] = open_dialog;
    return c;
}

}  // namespace tarvex::shell
