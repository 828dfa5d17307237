#pragma once
// The reply of `set_uo_dir`: the check of the picked folder, passed through.
#include <string>
#include <vector>

#include "lib/uo_check.hpp"

namespace tarvex {

struct UoDirReply {
    std::vector<std::string> missing;
    bool ok = false;
    std::string summary;
    std::vector<std::string> warnings;
};

UoDirReply uo_dir_reply(const UoCheck& check);

// Compact JSON object with its keys in ascending order.
std::string uo_dir_reply_json(const UoDirReply& r);

}  // namespace tarvex
