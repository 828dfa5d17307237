/*
 * Checks that the lock file admits one holder at a time, is freed when the holder lets go or dies,
 * and is not taken through a symbolic link. The outer result tells whether the attempt worked; the
 * inner optional is empty when somebody else holds the lock.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/beneath.hpp"
#include "platform/file_lock.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

TEST(FileLock, OneHolderAtATimeAndFreedWithItsHolder) {
    tarvex::testing::TempFolder dir;
    const auto folder = platform::open_root(dir.path).value();
    const auto try_lock = [&] { return platform::try_lock_file_at(folder.fd.get(), "launcher.lock"); };
    {
        auto first = try_lock();
        ASSERT_TRUE(first.has_value()) << first.error().message;
        ASSERT_TRUE(first->has_value());
        auto second = try_lock();  // another open file, same process
        ASSERT_TRUE(second.has_value());
        EXPECT_FALSE(second->has_value());
    }
    auto again = try_lock();
    ASSERT_TRUE(again.has_value() && again->has_value());
    // Released before the fork, so that the child can take the lock itself.
    again->reset();

    // A holder killed with SIGKILL leaves no lock behind.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto held = try_lock();
        const char ok = held && *held ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        _exit(0);
    }
    char got = 0;
    // Blocks until the child has reported its attempt, so the parent's next try cannot come too
    // early.
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    auto while_held = try_lock();
    ASSERT_TRUE(while_held.has_value());
    EXPECT_FALSE(while_held->has_value());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by now, so its descriptors are closed and the lock must be free.
    auto after = try_lock();
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->has_value());
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(FileLock, ALinkAtTheNameIsNotFollowed) {
    tarvex::testing::TempFolder dir;
    tarvex::testing::write_file(dir.path / "anim.mul", "player's anim");
    fs::create_symlink(dir.path / "anim.mul", dir.path / "launcher.lock");
    const auto folder = platform::open_root(dir.path).value();
    auto locked = platform::try_lock_file_at(folder.fd.get(), "launcher.lock");
    // The attempt is an error, not an empty optional, which would mean that the lock is held.
    EXPECT_FALSE(locked.has_value());
    EXPECT_EQ(tarvex::testing::read_text(dir.path / "anim.mul"), "player's anim");
}
