// The five recording commands; the pipeline behind them is in recorder/.
#include "commands/recorder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fmt/format.h>

#include "bridge/emit.h"
#include "commands/recorder/pipeline.h"
#include "commands/recorder/secure_field.h"
#include "commands/recorder/session_files.h"
#include "runners/automation_probe.h"
#include "runners/frontmost.h"
#include "runners/runners.h"
#include "json/json.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/permissions.h"
#include "platform/threads.h"
#include "support/files.h"
#include "text/os_error.h"

namespace larkspur {

using namespace recorder;
namespace fs = std::filesystem;

namespace {

// Stop waits this long for the writer to append what is queued and finalise the session.
constexpr std::chrono::milliseconds kWriterDrainLimit{5000};

}  // namespace

Result<JsonText> start_session_recording(Recorder& rec, platform::App& app) {
    if (rec.RECORDING_ACTIVE.load()) return err("Recording already in progress");
    auto permissions = platform::Backend<platform::Permissions>::get();
    if (!permissions->accessibility_trusted(false))
        return err("Accessibility permission is required to record workflows. Enable it in Settings.");
    TRY(ensure_recorder_threads(rec, app));

    const std::string id = fmt::format("rec_{}", platform::wall_ms());
    auto folder = TRY(ensure_session_dir(app, id));
    RecordingSessionMeta meta;
    meta.id = id;
    meta.startedAt = platform::wall_ms();
    meta.status = "recording";
    meta.permissions.accessibility = permissions->accessibility_trusted(false);
    meta.permissions.screenRecording = permissions->screen_capture_allowed();
    meta.permissions.automation = probe_automation_permission(false);
    TRY(write_session_meta(folder, meta));
    (void)create_events_file(folder);

    rec.LAST_EVENT_TS = 0;
    put(rec.LAST_FOCUSED_APP, std::optional<std::string>());
    put(rec.LAST_BROWSER_URL, std::optional<std::string>());
    put(rec.TEXT_INPUT_BUFFER, std::string());
    put(rec.TEXT_INPUT_CHECK, std::shared_ptr<SecureCheck>());
    rec.SECURE_FIELD_FOCUSED = false;
    note_focus_moved(rec);  // nothing is known yet about the focused field

    auto channel = std::make_shared<RecorderChannel>();
    auto done = std::make_shared<WriterDone>();
    Status writer = platform::start_thread("recorder-writer", [&rec, &app, dir = folder, id, channel, done] {
        run_event_writer(rec, app, dir, id, channel, done);
    });
    if (!writer) return err("the recording's writer could not be started: " + writer.error());
    // A writer whose session was never stopped ends when its sender goes here.
    std::unique_ptr<EventSender> earlier;
    {
        std::lock_guard lock(rec.EVENT_SENDER.mutex);
        earlier = std::exchange(rec.EVENT_SENDER.value, std::make_unique<EventSender>(channel, done));
    }
    earlier.reset();
    put(rec.CURRENT_SESSION_ID, std::optional<std::string>(id));
    rec.RECORDING_ACTIVE = true;

    if (auto name = frontmost_app_name()) {
        put(rec.LAST_FOCUSED_APP, std::optional<std::string>(*name));
        RecordingEvent e;
        e.ts = platform::wall_ms();
        e.type = "app_focus";
        e.app = name;
        record_event(rec, app, std::move(e));
    }
    (void)emit(app, "recording-started", json::write_compact(json::Value::object().set("sessionId", id)));
    return JsonText{write_meta_compact(meta)};
}

Result<JsonText> stop_session_recording(Recorder& rec, platform::App& app) {
    if (!rec.RECORDING_ACTIVE.load()) return err("No active recording");
    rec.RECORDING_ACTIVE = false;
    flush_text_input(rec, app);
    // Typed text waiting for its secure-field answer, and what came after it, goes in first; a check
    // that never answers leaves its text masked.
    if (!wait_until_nothing_held(rec, kWriterDrainLimit)) release_held_events(rec, app, platform::wall_ms(), true);
    std::optional<std::string> id = take(rec.CURRENT_SESSION_ID);
    if (!id) return err("Missing session id");
    std::unique_ptr<EventSender> sender = take(rec.EVENT_SENDER);
    if (sender) {
        (void)sender->send({RecorderMessage::Stop, {}});
        auto done = sender->writer_done();
        sender.reset();
        // Everything queued before Stop is written first; the writer finalises the session itself.
        done->wait_for(kWriterDrainLimit);
    }
    auto folder = TRY(ensure_session_dir(app, *id));
    std::lock_guard lock(rec.SESSION_FILE_LOCK);
    auto meta = TRY(read_session_meta(folder));
    if (meta.status == "recording") {
        meta.endedAt = platform::wall_ms();
        meta.status = "ready";
        auto count = count_session_events(folder);
        meta.eventCount = count ? *count : 0;
        TRY(write_session_meta(folder, meta));
    }
    return JsonText{write_meta_compact(meta)};
}

Result<JsonText> list_recording_sessions(platform::App& app) {
    auto root = TRY(ensure_recordings_root(app));
    DIR* dir = ::opendir(root.c_str());
    if (!dir) return err(text::os_error_text(errno));
    std::vector<RecordingSessionMeta> sessions;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const fs::path folder = root / name;
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (auto meta = read_session_meta(folder)) sessions.push_back(std::move(*meta));
    }
    ::closedir(dir);
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const RecordingSessionMeta& a, const RecordingSessionMeta& b) { return a.startedAt > b.startedAt; });
    return JsonText{write_meta_list_compact(sessions)};
}

Result<JsonText> get_recording_session(platform::App& app, const std::string& session_id) {
    // Reading creates nothing: neither the folder of an unknown id nor anything for a refused one.
    if (!is_accepted_session_id(session_id)) return err(text::os_error_text(ENOENT));
    auto root = TRY(recordings_root_path(app));
    const fs::path folder = root / session_id;
    auto meta = TRY(read_session_meta(folder));
    auto events = TRY(read_session_events(folder));
    return JsonText{write_detail_compact({std::move(meta), std::move(events)})};
}

Status delete_recording_session(Recorder& rec, platform::App& app, const std::string& session_id) {
    if (rec.RECORDING_ACTIVE.load()) {
        std::lock_guard lock(rec.CURRENT_SESSION_ID.mutex);
        if (rec.CURRENT_SESSION_ID.value == session_id) return err("Cannot delete the active recording session");
    }
    auto root = TRY(ensure_recordings_root(app));
    if (!is_accepted_session_id(session_id)) return ok_status();
    // No link below the data folder is followed: not recordings/ itself, not the session's folder, nothing
    // inside it (a link in the session's place is removed alone).
    return files::remove_folder_below(root.parent_path(), root.filename() / session_id);
}

}  // namespace larkspur
