#pragma once
// The window system's main thread and its event loop (GTK's default main
// context): start-up, work handed over from any thread, and a loop to run.
#include <functional>
#include <memory>

namespace tarvex::window {

// Opens the display; false when there is none.
bool init_window_system();

// Runs `fn` on the main thread, from any thread.
void run_on_main(std::function<void()> fn);

// Runs `fn` once on the main thread, ahead of ordinary idle work: the first
// turn of the event loop.
void run_when_ready(std::function<void()> fn);

struct MainLoop;
std::shared_ptr<MainLoop> new_main_loop();
void run_main_loop(MainLoop& loop);  // until quit_main_loop
void quit_main_loop(MainLoop& loop);

}  // namespace tarvex::window
