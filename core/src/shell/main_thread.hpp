#pragma once
// Runs work on the GTK main thread, from any thread.
#include <functional>

namespace tarvex::webview {

void run_on_main(std::function<void()> fn);

}  // namespace tarvex::webview
