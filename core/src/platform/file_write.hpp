#pragma once
// Writing files: the program's writers write through here.
//
// Replacing a file always goes the same way: a temporary file beside the
// target, created new (platform/fresh_file.hpp: a link at its name is removed,
// never written through), the bytes written whole, the data flushed to the
// disk, and only then the rename over the target.
//
// The durability rule, one for every writer: the temporary file's data is
// flushed with fdatasync before the rename; the folder is not flushed after
// it. fdatasync also writes the file's size, so after a power cut the target
// holds either its old content or the complete new one, never an empty or
// zero-filled file (the failure mode of delayed allocation). Flushing the
// folder would only make the rename itself outlive the cut; losing it leaves
// the old content, which every writer already handles (the file is written
// again on the next run, a recorded rebuild is checked against its digest),
// while it would cost one more flush for each of the thousands of files a
// client rebuild replaces.
//
// Errors carry the system's text only, like the rest of the file layer.
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/error.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

// Writes all of `bytes` to `fd`, retrying short writes and interruptions.
Status write_all(int fd, std::string_view bytes);

// Closes a file that was written, reporting the close's own error (some file
// systems report a failed write only there).
Status close_written(UniqueFd fd);

// Sets the permission bits of an open file.
Status change_mode(int fd, mode_t mode);

// Removes the file at `path` (a link is removed, not followed); a failure
// is ignored: for leftovers that are not wanted.
void remove_file(const std::filesystem::path& path);

// Removes the entry `name` in the open folder `dir_fd` (a link is removed,
// not followed). Whether it was removed; callers that clean up leftovers
// ignore the answer.
bool remove_at(int dir_fd, const std::string& name);
// The same, where a failure other than a missing entry is an error.
Status remove_entry_at(int dir_fd, const std::string& name);

// The durability rule above, for a file about to be renamed over its target.
Status flush_to_disk(int fd);

// Renames `from` over `to` in one step (a link at `to` is replaced, not followed).
Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to);
// The same for names inside the open folder `dir_fd`.
Status rename_over_at(int dir_fd, const std::string& from, const std::string& to);

// Replaces `target` in the open folder `dir_fd` with `bytes` through the
// temporary file `tmp` beside it; `shown_tmp` names the temporary file in
// errors. Saves into one folder take turns (an advisory lock on the folder),
// so two processes that share the temporary name never undo each other. The
// temporary file is left behind when writing or renaming fails; the target
// then holds its old content.
Status replace_file_at(int dir_fd, const std::string& target, const std::string& tmp, const std::string& shown_tmp,
                       std::string_view bytes);

// Writes `bytes` to `name` in the open folder `dir_fd` as a file created new
// (a link at the name is removed, never written through), with no flush: for
// side files that are rewritten whenever they are needed. `shown` names the
// file in errors.
Status write_new_file_at(int dir_fd, const std::string& name, const std::string& shown, std::string_view bytes);

}  // namespace tarvex::platform
