#include "window/main_thread.hpp"

#include <gtk/gtk.h>

namespace tarvex::window {

namespace {

void add_idle(int priority, std::function<void()> fn) {
    auto* heap = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        priority,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

struct MainLoop {
    GMainLoop* loop;
    ~MainLoop() { g_main_loop_unref(loop); }
};

bool init_window_system() { return gtk_init_check(nullptr, nullptr); }

void run_on_main(std::function<void()> fn) { add_idle(G_PRIORITY_DEFAULT, std::move(fn)); }

void run_when_ready(std::function<void()> fn) { add_idle(G_PRIORITY_HIGH_IDLE, std::move(fn)); }

std::shared_ptr<MainLoop> new_main_loop() {
    return std::shared_ptr<MainLoop>(new MainLoop{g_main_loop_new(nullptr, FALSE)});
}

void run_main_loop(MainLoop& loop) { g_main_loop_run(loop.loop); }

void quit_main_loop(MainLoop& loop) { g_main_loop_quit(loop.loop); }

}  // namespace tarvex::window
