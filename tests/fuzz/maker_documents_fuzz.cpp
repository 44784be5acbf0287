// The maker's documents as fetched: the version document judged for both profiles, and
// the announcement.

#include "base/bounded_json.hpp"
#include "fuzz_check.hpp"
#include "updates/check_app_update.hpp"
#include "updates/fetch_announcement.hpp"
#include "updates/version_document.hpp"

using namespace orvel;
using nlohmann::json;

namespace {

// Judges one profile's verdict against the entry selected for that same profile, with the current
// version fixed at 1.4.0.
void check_version_document(const json& doc, const OsProfile& os) {
    static const SemVer current = parse_semver("1.4.0").value();
    const json entry = select_version_entry(doc, os);
    const auto status = app_update_status(doc, os, current);
    if (!status) {
        // The only failure allowed is an object entry whose version is refused, with text starting
        // with the version-format message.
        fuzz::expect(entry.is_object() && status.error().rfind("버전 형식 오류(", 0) == 0,
                     "only an entry's version can fail the check");
        return;
    }
    fuzz::written_json(wire::to_json(*status));
    fuzz::expect(status->current_version == "1.4.0", "the current version as rendered");
    if (!entry.is_object()) {
        // With no object entry, there is no update, and the latest version is reported as the
        // current one.
        fuzz::expect(!status->update_available && status->latest_version == "1.4.0", "no entry is no update");
        return;
    }
    const auto offered = parse_semver(status->latest_version);
    fuzz::expect(offered.ok(), "an offered version parses");
    // An update is offered exactly when the offered version is newer than 1.4.0.
    fuzz::expect(status->update_available == is_newer(*offered, current), "an update exactly when newer");
    fuzz::expect(status->release_notes_url == string_field(entry, "release_notes_url"), "notes as stored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body = fuzz::as_text(data, size);
    // Each body that the bounded parser accepts is judged for both the linux and the macos
    // profile.
    if (const auto doc = parse_bounded_json(body)) {
        check_version_document(*doc, os_profile(Os::linux));
        check_version_document(*doc, os_profile(Os::macos));
    }

    // The same raw text is read as an announcement. If it is accepted, the text must be a JSON
    // object whose non-empty id and whose title match what was stored.
    const auto announcement = announcement_from_json(body);
    if (!announcement) return 0;
    const auto doc = parse_bounded_json(body);
    fuzz::expect(doc.ok() && doc->is_object(), "an announcement comes from a JSON object");
    fuzz::expect(!announcement->id.empty() && announcement->id == (*doc)["id"], "a non-empty id as stored");
    fuzz::expect(announcement->title == string_field(*doc, "title"), "the title as stored");
    // Writing the announcement back must give JSON that carries the same id.
    const json written = fuzz::written_json(wire::to_json(announcement));
    fuzz::expect(written.is_object() && written["id"] == announcement->id, "the announcement is written");
    return 0;
}
