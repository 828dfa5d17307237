#pragma once
// The two commands that reach the shard's web site. They take no lock and
// never fail: a failure gives the empty list or null.
#include <string>

namespace tarvex {

std::string duyurular_command(const std::string& site, const std::string& dil);
std::string sunucu_durumu_command(const std::string& site, const std::string& dil);

}  // namespace tarvex
