/*
 * Carries a folder check to the page: uo_dir_reply copies the findings and adds the summary text,
 * and uo_dir_reply_json writes them out.
 */
#include "main/uo_dir_reply.hpp"

#include "base/json_writer.hpp"

namespace tarvex {

UoDirReply uo_dir_reply(const UoCheck& check) {
    // Filled by position: missing and warnings have the same type, so swapping them would still
    // compile.
    return UoDirReply{check.missing, check.ok, uo_summary(check), check.warnings};
}

namespace {

void string_list(json::Writer& w, const std::vector<std::string>& items) {
    w.begin_array();
    for (const std::string& s : items) w.string(s);
    w.end_array();
}

}  // namespace

std::string uo_dir_reply_json(const UoDirReply& r) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_object();
    w.key("missing");
    string_list(w, r.missing);
    w.key("ok");
    w.boolean(r.ok);
    w.key("summary");
    w.string(r.summary);
    w.key("warnings");
    string_list(w, r.warnings);
    w.end_object();
    return std::move(w).take();
}

}  // namespace tarvex
