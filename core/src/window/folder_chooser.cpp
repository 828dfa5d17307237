#include "window/folder_chooser.hpp"

#include <gtk/gtk.h>

namespace tarvex::window {

namespace {

struct PendingChoice {
    ChooserDone done;
    bool multiple = false;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingChoice*>(data);
    std::optional<std::vector<std::string>> names;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (pending->multiple) {
            names.emplace();
            GSList* list = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
            for (GSList* n = list; n; n = n->next) names->emplace_back(static_cast<const char*>(n->data));
            g_slist_free_full(list, g_free);
        } else if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            names.emplace(1, name);
            g_free(name);
        }
    }
    pending->done(std::move(names));
    delete pending;
    g_object_unref(dialog);
}

}  // namespace

void choose_files(WebWindow* parent, ChooserRequest request, ChooserDone done) {
    auto* window = parent ? static_cast<GtkWindow*>(native_window(*parent)) : nullptr;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.empty() ? nullptr : request.title.c_str(), window,
        request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), request.multiple);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), request.local_only);
    if (!request.start_folder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), request.start_folder.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* pending = new PendingChoice{std::move(done), request.multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace tarvex::window
