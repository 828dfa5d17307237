#pragma once
// Driving a live web view from a test: the GLib loop and page scripts.
#include <functional>
#include <string>
#include <webkit2/webkit2.h>

namespace tarvex::testing {

// One X server per test process (GTK binds to the first display it opens),
// with the environment a web view needs there; false without Xvfb.
bool have_web_display();

// Runs the main loop until `done` holds; false when `ms` pass first.
bool pump_until(const std::function<bool()>& done, int ms);

// Runs `body` as an async function in the page; its result as JSON text,
// "THROWN: " and the error's message, or "TIMEOUT" after `ms`.
std::string page_eval(WebKitWebView* view, const std::string& body, int ms);

}  // namespace tarvex::testing
