// The rebuild's reports, file after file: a later file's reports wait until
// every file before it is in place, and those after a failed file never come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/ordered_reports.hpp"

using namespace tarvex;

namespace {

Progress report(const std::string& label, std::uint64_t done) { return {"patch", label, done, 100}; }

}  // namespace

TEST(OrderedReports, ALaterFilesReportsWaitForTheFilesBeforeIt) {
    std::vector<Progress> out;
    OrderedReports reports([&](Progress p) { out.push_back(std::move(p)); });
    reports.report(0, report("a", 1));
    reports.report(0, report("a", 2));
    EXPECT_EQ(out.size(), 2u);  // the first file's go out at once
    // b downloads while a is still being written, then c while b is.
    reports.report(1, report("b", 3));
    reports.report(1, report("b", 4));
    EXPECT_EQ(out.size(), 2u);
    reports.placed(0);
    EXPECT_EQ(out, (std::vector<Progress>{report("a", 1), report("a", 2), report("b", 3), report("b", 4)}));
    reports.report(2, report("c", 5));
    reports.report(1, report("b", 6));  // not the run's order, but b's own reports still pass
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(out.back(), report("b", 6));
    reports.placed(1);
    EXPECT_EQ(out.back(), report("c", 5));
    reports.placed(0);  // late and repeated: nothing changes
    EXPECT_EQ(out.size(), 6u);
}

TEST(OrderedReports, NothingOfAFileAfterOneThatFailedComes) {
    std::vector<Progress> out;
    OrderedReports reports([&](Progress p) { out.push_back(std::move(p)); });
    reports.report(0, report("a", 1));
    reports.report(1, report("b", 2));
    reports.report(2, report("c", 3));
    // a is never put in place: placed() is never called for it.
    EXPECT_EQ(out, (std::vector<Progress>{report("a", 1)}));
}
