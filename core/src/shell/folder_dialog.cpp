#include "shell/folder_dialog.hpp"

#include <string>

#include "shell/byte_escapes.hpp"

namespace tarvex::webview {

namespace {

using json = nlohmann::json;

// The name as the file system has it, not its display form, so that the
// command it is handed to opens the very folder chosen (see byte_escapes.hpp).
std::string path_json(const char* filename) { return json_string_of_bytes(filename); }

struct DialogCall {
    OpCall call;
    bool multiple = false;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<DialogCall*>(data);
    if (response != GTK_RESPONSE_ACCEPT) {
        pending->call.resolve(nullptr);
    } else if (pending->multiple) {
        std::string paths = "[";
        GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* n = names; n; n = n->next) {
            if (paths.size() > 1) paths += ",";
            paths += path_json(static_cast<const char*>(n->data));
        }
        g_slist_free_full(names, g_free);
        pending->call.resolve_text(paths + "]");
    } else {
        char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (name) {
            pending->call.resolve_text(path_json(name));
            g_free(name);
        } else {
            pending->call.resolve(nullptr);
        }
    }
    delete pending;
    g_object_unref(dialog);
}

void open_dialog(ShellSurface& surface, OpCall call) {
    json options = json::object();
    if (call.args.is_object() && call.args.contains("options")) options = call.args["options"];
    if (!options.is_object()) return call.reject("invalid args `options` for command `" + call.name + "`");
    auto flag = [&](const char* key) { return options.contains(key) && options[key].is_boolean() && options[key].get<bool>(); };
    auto text = [&](const char* key) {
        return options.contains(key) && options[key].is_string() ? options[key].get<std::string>() : std::string();
    };
    const bool directory = flag("directory");
    const bool multiple = flag("multiple");
    const std::string title = text("title");
    const std::string start = text("defaultPath");

    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), surface.window,
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    if (!start.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* pending = new DialogCall{std::move(call), multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

ShellComponent folder_dialog_component() {
    ShellComponent c;
    c.name = "dialog";
    c.operations["dialog|open"] = open_dialog;
    return c;
}

}  // namespace tarvex::webview
