// The batch runner's contract: jobs start in index order, never more than
// `in_flight` of them are started and not ended (pauses included), and a
// pause leads to the job's next attempt.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/http_client.hpp"

namespace tarvex::platform {
namespace {

TEST(HttpBatch, KeepsToTheInFlightBoundAcrossPausesAndRetries) {
    constexpr std::size_t JOBS = 12;
    constexpr std::size_t IN_FLIGHT = 3;
    HttpRequest request;
    // Nothing listens on port 1: every attempt fails at once.
    request.address = "http://127.0.0.1:1/chunk";
    request.connect_timeout_s = 5;
    std::vector<int> attempts(JOBS, 0);
    std::vector<std::size_t> start_order;
    std::size_t open = 0, most_open = 0, ended = 0;
    HttpBatch batch;
    batch.jobs = JOBS;
    batch.in_flight = IN_FLIGHT;
    batch.attempt = [&](std::size_t job) -> const HttpRequest* {
        if (attempts[job]++ == 0) {
            start_order.push_back(job);
            most_open = std::max(most_open, ++open);
            // Every third job ends before its first transfer.
            if (job % 3 == 2) {
                --open, ++ended;
                return nullptr;
            }
        }
        return &request;
    };
    batch.finished = [&](std::size_t job, const HttpOutcome& outcome) -> std::optional<std::chrono::milliseconds> {
        EXPECT_EQ(outcome.end, HttpOutcome::End::failed);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_FALSE(outcome.detail.empty());
        if (attempts[job] < 3) return std::chrono::milliseconds(20);
        --open, ++ended;
        return std::nullopt;
    };
    ASSERT_TRUE(http_run_batch(batch));
    EXPECT_EQ(ended, JOBS);
    EXPECT_EQ(open, 0u);
    EXPECT_EQ(most_open, IN_FLIGHT);
    for (std::size_t i = 0; i < JOBS; ++i) {
        EXPECT_EQ(start_order[i], i);
        EXPECT_EQ(attempts[i], i % 3 == 2 ? 1 : 3) << i;
    }
}

}  // namespace
}  // namespace tarvex::platform
