/*
 * Records each entry of a folder by name, with its device, inode, size and modification time, so
 * that later calls can tell which files a run made. held_before matches by device and inode, so a
 * file renamed or linked since the snapshot still counts as earlier; named_before matches by name
 * alone. remove_if_made_since deletes a file that neither test finds. remove_partial_files_since
 * deletes partial-download names that are new or whose stamp has changed.
 */
#include "media/download/folder_snapshot.hpp"

#include <sys/stat.h>

#include <string_view>
#include <system_error>

#include "base/file_io.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

bool stamp_of(const fs::path& file, FolderSnapshot::Stamp& stamp) {
    struct stat st {};
    // stat follows links, so a link is stamped as its target; an entry that cannot be stat'ed is
    // left out of the snapshot.
    if (::stat(file.c_str(), &st) != 0) return false;
    stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtime};
    return true;
}

template <class Visit>
void for_each_entry(const fs::path& dir, Visit visit) {
    std::error_code ec;
    // An empty path means the current directory; an error ends the walk, so an unreadable folder
    // yields no entries.
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) visit(it->path());
}

// What yt-dlp writes while a file is still coming: "X.part", its resume notes "X.ytdl",
// and the pieces of a fragmented download, "X.part-Frag12" (with ".part" while one is
// itself still coming).
bool is_partial_name(std::string_view name) {
    return name.ends_with(".part") || name.ends_with(".ytdl") || name.find(".part-Frag") != std::string_view::npos;
}

bool same(const FolderSnapshot::Stamp& a, const FolderSnapshot::Stamp& b) {
    // All four fields must match; st_mtime counts whole seconds, so the times compare only to the
    // second.
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.modified == b.modified;
}

}  // namespace

FolderSnapshot snapshot_folder(const fs::path& dir) {
    FolderSnapshot snapshot{dir, {}};
    for_each_entry(dir, [&](const fs::path& entry) {
        FolderSnapshot::Stamp stamp;
        if (stamp_of(entry, stamp)) snapshot.entries.emplace(entry.filename().native(), stamp);
    });
    return snapshot;
}

bool held_before(const FolderSnapshot& before, const fs::path& file) {
    FolderSnapshot::Stamp now;
    if (!stamp_of(file, now)) return false;
    for (const auto& [name, stamp] : before.entries) {
        if (stamp.dev == now.dev && stamp.ino == now.ino) return true;
    }
    return false;
}

bool named_before(const FolderSnapshot& before, const fs::path& file) {
    return before.entries.contains(file.filename().native());
}

void remove_if_made_since(const FolderSnapshot& before, const fs::path& file) {
    if (named_before(before, file) || held_before(before, file)) return;
    remove_quietly(file);
}

void remove_partial_files_since(const FolderSnapshot& before) {
    for_each_entry(before.dir, [&](const fs::path& entry) {
        const std::string name = entry.filename().native();
        if (!is_partial_name(name)) return;
        const auto earlier = before.entries.find(name);
        FolderSnapshot::Stamp now;
        // A partial file that is still as it was belongs to another, earlier download.
        if (earlier != before.entries.end() && stamp_of(entry, now) && same(earlier->second, now)) return;
        remove_quietly(entry);
    });
}

}  // namespace orvel
